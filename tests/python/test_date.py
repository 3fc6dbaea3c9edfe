"""Date services from Python: year fractions, business-day adjustment and tenors."""

import datetime as dt

import pytest

from vandrel import date as vd

D = dt.date


@pytest.mark.parametrize(
    "d1, d2, act_360, act_365, act_365f, ex_leap_365",
    [
        (D(2023, 1, 15), D(2023, 7, 15), 0.5027777778, 0.4958904110, 0.4958904110, 0.4958904110),
        (D(2024, 1, 15), D(2024, 7, 15), 0.5055555556, 0.4972677596, 0.4986301370, 0.4958904110),
        (D(2020, 1, 1), D(2021, 1, 1), 1.0166666667, 1.0000074856, 1.0027397260, 1.0000000000),
        (D(2019, 7, 1), D(2021, 7, 1), 2.0305555556, 1.9945280335, 2.0027397260, 2.0000000000),
        (D(2023, 12, 31), D(2024, 6, 30), 0.5055555556, 0.4972752452, 0.4986301370, 0.4958904110),
        (D(2024, 1, 1), D(2024, 1, 15), 0.0388888889, 0.0382513661, 0.0383561644, 0.0356164384),
    ],
)
def test_year_frac_worked_values(d1, d2, act_360, act_365, act_365f, ex_leap_365):
    got = [vd.year_frac(d1, d2, m) for m in (vd.DCM.ACT_360, vd.DCM.ACT_365, vd.DCM.ACT_365F, vd.DCM(4))]
    assert got == pytest.approx([act_360, act_365, act_365f, ex_leap_365], abs=5e-11)


@pytest.mark.parametrize("dcm, number", [(vd.DCM.ACT_ACT, 0), (vd.DCM(7), 7)])
def test_year_frac_unsupported_methods(dcm, number):
    with pytest.raises(ValueError, match=f"^Unsupported Day Count Method: {number}$"):
        vd.year_frac(D(2024, 1, 1), D(2024, 2, 1), dcm)


@pytest.mark.parametrize(
    "start, text, bdc, expected",
    [
        (D(2024, 1, 31), "1M", vd.BDC.NO_ADJ, D(2024, 3, 2)),
        (D(2024, 1, 31), "1m", vd.BDC.FOLLOWING, D(2024, 3, 4)),
        (D(2023, 1, 31), "1M", vd.BDC.NO_ADJ, D(2023, 3, 3)),
        (D(2024, 2, 29), "1Y", vd.BDC.NO_ADJ, D(2025, 3, 1)),
        (D(2024, 3, 31), "-1M", vd.BDC.NO_ADJ, D(2024, 3, 2)),
        (D(2024, 1, 15), "-13M", vd.BDC.NO_ADJ, D(2022, 12, 15)),
        (D(2024, 3, 15), "2W", vd.BDC.FOLLOWING, D(2024, 3, 29)),
        (D(2024, 3, 15), "-20D", vd.BDC.FOLLOWING, D(2024, 2, 26)),
        (D(2024, 3, 14), "2d", vd.BDC.PRECEEDING, D(2024, 3, 15)),
        (D(2024, 8, 29), "2D", vd.BDC.MODIFIED_FOLLOWING, D(2024, 8, 30)),
        (D(2024, 3, 11), "1D", vd.BDC(4), D(2024, 3, 12)),
    ],
)
def test_add_tenor(start, text, bdc, expected):
    assert vd.add_tenor(start, vd.Tenor(text), vd.HolidayCalendar(), bdc) == expected


def test_add_tenor_unsupported_convention_on_a_weekend():
    with pytest.raises(ValueError, match="^Unsupported Business Day Convention: 4$"):
        vd.add_tenor(D(2024, 3, 15), vd.Tenor("1D"), vd.HolidayCalendar(), vd.BDC(4))


@pytest.mark.parametrize("text", ["3X", "M", "3MM", "+3M", " 3M", ""])
def test_tenor_rejects_malformed_text(text):
    with pytest.raises(ValueError) as info:
        vd.Tenor(text)
    assert str(info.value) == text + " can't be parsed into a valid tenor"


def test_tenor_and_calendar_have_no_other_python_surface():
    assert [n for n in vars(vd.Tenor) if not n.startswith("_")] == []
    assert [n for n in vars(vd.HolidayCalendar) if not n.startswith("_")] == []
    with pytest.raises(TypeError):
        vd.HolidayCalendar("NAME")
