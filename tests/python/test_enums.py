"""The six enumerations as Python sees them."""

import pytest

from vandrel import date as vd
from vandrel import rates


@pytest.mark.parametrize(
    "enum, members",
    [
        (vd.BDC, {"NO_ADJ": 0, "FOLLOWING": 1, "MODIFIED_FOLLOWING": 3, "PRECEEDING": 2}),
        (vd.DCM, {"ACT_ACT": 0, "ACT_360": 1, "ACT_365": 2, "ACT_365F": 3}),
        (rates.QuoteType, {"RATE": 0, "SPREAD": 1, "PRICE": 2, "CLEAN_PRICE": 3, "DIRTY_PRICE": 4}),
        (rates.YieldCalcType, {"CURRENT_YIELD": 0, "SIMPLE_YIELD": 1, "STREET": 4}),
        (rates.DiscountingType, {"CONTINUOUS": 1, "SIMPLE": 0}),
        (rates.InterpolationType, {"LINEAR": 0, "LOGLINEAR": 1}),
    ],
)
def test_members_numbers_order_and_exports(enum, members):
    assert list(enum.__members__) == list(members)
    module = vd if enum in (vd.BDC, vd.DCM) else rates
    for name, number in members.items():
        member = getattr(enum, name)
        assert (member.name, member.value, int(member)) == (name, number, number)
        assert str(member) == f"{enum.__name__}.{name}"
        assert getattr(module, name) is member
        assert enum(number) == member


def test_unnamed_numbers_and_equality_across_enumerations():
    assert vd.DCM(4).value == 4 and vd.DCM(4).name == "???"
    assert rates.YieldCalcType(2).value == 2
    assert vd.BDC.FOLLOWING == 1
    assert vd.BDC.FOLLOWING == vd.DCM.ACT_360
    assert vd.BDC.FOLLOWING != None  # noqa: E711
    assert hash(rates.QuoteType.PRICE) == hash(2)


def test_rates_enumerations_are_registered_in_order():
    names = [n for n in vars(rates) if n in ("QuoteType", "YieldCalcType", "DiscountingType", "InterpolationType")]
    assert names == ["QuoteType", "YieldCalcType", "DiscountingType", "InterpolationType"]


def test_bare_int_is_refused_for_an_enumeration():
    import datetime as dt
    with pytest.raises(TypeError):
        vd.year_frac(dt.date(2024, 1, 1), dt.date(2024, 2, 1), 1)
