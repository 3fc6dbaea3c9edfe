"""Holiday calendars from the holidays package, handed to the native calendar: settlement and coupon
dates move around real holidays."""

import datetime as dt

import pytest

from conftest import BOOK_DATE
from vandrel import core, rates
from vandrel import date as vd
from vandrel_book.calendars import HOLIDAY_RULES, LAST_DATE, holiday_calendar, holiday_dates

D = dt.date


@pytest.mark.parametrize("name, year, holidays, business_days", [
    # Good Friday, Juneteenth, Thanksgiving; Easter Monday is a business day.
    ("US-GOVT", 2024, [D(2024, 3, 29), D(2024, 6, 19), D(2024, 11, 28)], [D(2024, 4, 1)]),
    # New Year's Day 2022 fell on a Saturday: observed on Friday 31 December 2021.
    ("US-GOVT", 2021, [D(2021, 12, 31)], [D(2021, 11, 26)]),
    ("TARGET", 2024, [D(2024, 3, 29), D(2024, 4, 1), D(2024, 5, 1), D(2024, 12, 26)], [D(2024, 7, 4), D(2024, 5, 27)]),
    # The Platinum Jubilee and the Queen's funeral.
    ("UK", 2022, [D(2022, 6, 2), D(2022, 6, 3), D(2022, 9, 19), D(2022, 12, 27)], [D(2022, 7, 4)]),
])
def test_holidays_of_the_markets(name, year, holidays, business_days):
    listed = holiday_dates(name, year, year)
    assert set(holidays) <= set(listed) and not set(business_days) & set(listed)
    assert all(day.year == year for day in listed)


def test_the_native_calendar_gets_the_holidays_and_the_weekend():
    calendar = holiday_calendar("US-GOVT", 2024, 2025)
    assert calendar.__getstate__() == (1, "US-GOVT", list(holiday_dates("US-GOVT", 2024, 2025)), [0, 6])
    step = vd.Tenor("1D")
    # Thursday before Good Friday, a year later Christmas Eve, then a Friday before a weekend.
    assert [vd.add_tenor(day, step, calendar, vd.BDC.FOLLOWING) for day in
            (D(2024, 3, 28), D(2025, 12, 24), D(2025, 1, 17))] == [D(2024, 4, 1), D(2025, 12, 26), D(2025, 1, 21)]


def _context(*names):
    return core.EvaluationContext(BOOK_DATE, {name: holiday_calendar(name, 2024, 2026) for name in names},
                                  core.CalibrationConfig(10000, 1e-6), rates.BondRefDataConfig({}, {}))


def _bond(calendar, lag, dated):
    return rates.Bond("", "", dated, dated, dated.replace(year=2026), vd.BDC.FOLLOWING, vd.DCM.ACT_365F, calendar,
                      0.04, 0.04, rates.RATE, 1.0, vd.Tenor(lag), vd.Tenor("6M"), rates.STREET)


@pytest.mark.parametrize("calendar, lag, settles", [
    ("US-GOVT", "1D", D(2024, 4, 1)),   # Good Friday
    ("TARGET", "1D", D(2024, 4, 2)),    # Good Friday and Easter Monday
    ("UK", "2D", D(2024, 4, 2)),        # Saturday, then Easter Monday
])
def test_settlement_moves_past_holidays(calendar, lag, settles):
    assert _bond(calendar, lag, D(2024, 1, 4))._get_settlement_date(_context(calendar)) == settles


@pytest.mark.parametrize("calendar, dated, payments", [
    # Coupons on the 4th of January and July: Independence Day moves the July ones.
    ("US-GOVT", D(2024, 1, 4), [D(2024, 7, 5), D(2025, 1, 6), D(2025, 7, 7), D(2026, 1, 5)]),
    ("TARGET", D(2024, 1, 4), [D(2024, 7, 4), D(2025, 1, 6), D(2025, 7, 4), D(2026, 1, 5)]),
    # On the 25th of June and December: Christmas and Boxing Day.
    # Christmas 2026 is a Friday, so Boxing Day is observed on Monday 28 December.
    ("UK", D(2023, 12, 25), [D(2024, 6, 25), D(2024, 12, 27), D(2025, 6, 25), D(2025, 12, 29), D(2026, 6, 25),
                            D(2026, 12, 29)]),
])
def test_coupon_dates_move_past_holidays(calendar, dated, payments):
    flows = _bond(calendar, "1D", dated)._flows(_context(calendar))
    assert [day for day, _, _ in flows] == payments


@pytest.mark.parametrize("name", HOLIDAY_RULES)
def test_the_holidays_are_listed_for_a_year_past_the_supported_dates(name):
    # A run holds the holidays of the year after its last maturity; a year without any would pass silently.
    assert len(holiday_dates(name, LAST_DATE.year + 1, LAST_DATE.year + 1)) >= 5
