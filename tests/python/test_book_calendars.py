"""Holiday calendars from pandas_market_calendars and the holidays package, handed to the native
calendar: every day of the years the job supports as those libraries and QuantLib's bond-market
calendars have it, and settlement and coupon dates moving around real holidays."""

import datetime as dt

import holidays as holiday_lists
import pandas as pd
import pandas_market_calendars as mcal
import pytest
import QuantLib as ql
from dateutil.easter import easter

from conftest import BOOK_DATE
from vandrel import core, rates
from vandrel import date as vd
from vandrel_book.calendars import (FIRST_DATE, HOLIDAY_RULES, LAST_DATE, SIFMA_FIRST_YEAR, holiday_calendar,
                                    holiday_dates)

D = dt.date
# The years the calendars serve: those of the supported dates, and one either side.
YEARS = range(FIRST_DATE.year - 1, LAST_DATE.year + 2)


@pytest.mark.parametrize("name, year, holidays, business_days", [
    # Good Friday, Juneteenth, Thanksgiving; Easter Monday is a business day.
    ("US-GOVT", 2024, [D(2024, 3, 29), D(2024, 6, 19), D(2024, 11, 28)], [D(2024, 4, 1)]),
    # Christmas on a Saturday closes the Friday before; New Year's Day 2022 on a Saturday does not.
    # Good Friday with the jobs report is open, and so is Juneteenth before 2022.
    ("US-GOVT", 2021, [D(2021, 12, 24)], [D(2021, 12, 31), D(2021, 4, 2), D(2021, 6, 18)]),
    # New Year's Day on a Sunday closes the Monday; Veterans Day on a Saturday leaves Friday open, and
    # so does Good Friday with the jobs report.
    ("US-GOVT", 2023, [D(2023, 1, 2)], [D(2023, 4, 7), D(2023, 11, 10)]),
    # Good Friday without the jobs report; Juneteenth on a Sunday closes the Monday.
    ("US-GOVT", 2022, [D(2022, 4, 15), D(2022, 6, 20)], [D(2022, 6, 17)]),
    # Independence Day on a Saturday closes the Friday; Good Friday with the jobs report is open.
    ("US-GOVT", 2026, [D(2026, 7, 3)], [D(2026, 4, 3)]),
    ("US-GOVT", 2027, [D(2027, 3, 26)], [D(2027, 12, 31)]),
    ("US-GOVT", 2028, [D(2028, 4, 14)], [D(2028, 11, 10)]),
    # Before 1986: federal holidays of the time and Good Friday. Memorial Day on 30 May before 1971,
    # Veterans Day on the fourth Monday of October in 1971-1977, Martin Luther King Jr. Day from 1986.
    ("US-GOVT", 1969, [D(1969, 4, 4), D(1969, 5, 30)], [D(1969, 5, 26)]),
    ("US-GOVT", 1977, [D(1977, 10, 24)], [D(1977, 11, 11)]),
    ("US-GOVT", 1985, [D(1985, 4, 5)], [D(1985, 1, 21)]),
    ("US-GOVT", 1986, [D(1986, 1, 20), D(1986, 3, 28)], []),
    # Christmas Eve and New Year's Eve close Eurex, not TARGET2.
    ("TARGET", 2024, [D(2024, 3, 29), D(2024, 4, 1), D(2024, 5, 1), D(2024, 12, 26)],
     [D(2024, 7, 4), D(2024, 5, 27), D(2024, 12, 24), D(2024, 12, 31)]),
    # TARGET's first year: closed on 31 December, open at Easter.
    ("TARGET", 1999, [D(1999, 1, 1), D(1999, 12, 31)], [D(1999, 4, 2), D(1999, 4, 5)]),
    # The Platinum Jubilee and the Queen's funeral.
    ("UK", 2022, [D(2022, 6, 2), D(2022, 6, 3), D(2022, 9, 19), D(2022, 12, 27)], [D(2022, 7, 4)]),
    # Christmas on a Friday, Boxing Day on a Saturday, then both on the weekend: Christmas Eve and New
    # Year's Eve are business days.
    ("UK", 2020, [D(2020, 12, 25), D(2020, 12, 28)], [D(2020, 12, 24), D(2020, 12, 29), D(2020, 12, 31)]),
    ("UK", 2021, [D(2021, 12, 27), D(2021, 12, 28)], [D(2021, 12, 24), D(2021, 12, 29), D(2021, 12, 31)]),
    # The early May bank holiday moved to VE Day; the coronation.
    ("UK", 2020, [D(2020, 5, 8)], [D(2020, 5, 4)]),
    ("UK", 2023, [D(2023, 5, 1), D(2023, 5, 8)], [D(2023, 5, 15)]),
    # The Silver Jubilee, the year before the first early May bank holiday; a royal wedding.
    ("UK", 1977, [D(1977, 6, 7)], [D(1977, 5, 2)]),
    ("UK", 1981, [D(1981, 7, 29)], [D(1981, 7, 28)]),
])
def test_holidays_of_the_markets(name, year, holidays, business_days):
    listed = holiday_dates(name, year, year)
    assert set(holidays) <= set(listed) and not set(business_days) & set(listed)
    assert all(day.year == year for day in listed)


def _business_days(calendar, days):
    """The days among those given that the native calendar keeps where they are."""
    same_day = vd.Tenor("0D")
    return {day for day in days if vd.add_tenor(day, same_day, calendar, vd.BDC.FOLLOWING) == day}


def _weekdays(years):
    return [day.date() for day in pd.bdate_range(D(years.start, 1, 1), D(years.stop - 1, 12, 31))]


def _us_government_bonds_open(years):
    """SIFMA's US calendar from 1986; before, weekdays other than US federal holidays (with their
    observed days) and Good Friday."""
    earlier = range(years.start, SIFMA_FIRST_YEAR)
    closed = set(holiday_lists.US(years=earlier)) | {easter(year) - dt.timedelta(days=2) for year in earlier}
    later = mcal.get_calendar("SIFMA_US").valid_days(D(SIFMA_FIRST_YEAR, 1, 1), D(years.stop - 1, 12, 31), tz=None)
    return {day for day in _weekdays(earlier) if day not in closed} | set(later.date)


def _open_except(holiday_list):
    return lambda years: set(_weekdays(years)) - set(holiday_list(years=years))


REFERENCES = {
    "US-GOVT": _us_government_bonds_open,
    "TARGET": _open_except(lambda years: holiday_lists.financial_holidays("XECB", years=years)),
    "UK": _open_except(lambda years: holiday_lists.UK(subdiv="ENG", years=years)),
}


@pytest.mark.parametrize("name", HOLIDAY_RULES)
def test_every_day_is_a_business_day_as_the_source_library_says(name):
    days = [day.date() for day in pd.date_range(D(YEARS.start, 1, 1), D(YEARS.stop - 1, 12, 31))]
    assert _business_days(holiday_calendar(name, YEARS.start, YEARS.stop - 1), days) == REFERENCES[name](YEARS)


# The weekdays on which QuantLib's bond-market calendars and ours part, from the first year compared
# on: the comparison is exact apart from these.
QUANTLIB_DIFFERENCES = {
    # QuantLib dates three holidays of 1970 by the rules of 1971 and opens on the Friday before a
    # federal holiday on a Saturday.
    "US-GOVT": {D(1970, 2, 23), D(1970, 5, 29), D(1970, 10, 12), D(1971, 12, 31), D(1976, 12, 31), D(1978, 11, 10),
                D(1982, 12, 31),
                # Martin Luther King Jr. Day closes QuantLib's market before it was a federal holiday (1986).
                D(1983, 1, 17), D(1984, 1, 16), D(1985, 1, 21),
                # pandas_market_calendars closes on every Good Friday before 2021: QuantLib opens on those
                # of the jobs-report years (SIFMA recommended early closes in 1999-2015).
                D(1996, 4, 5), D(1999, 4, 2), D(2007, 4, 6), D(2010, 4, 2), D(2012, 4, 6), D(2015, 4, 3),
                # Full closes that pandas_market_calendars' SIFMA calendar lacks: the days of mourning for
                # Presidents Reagan and Bush and the second day of the hurricane of 2012.
                D(2004, 6, 11), D(2012, 10, 30), D(2018, 12, 5)},
    # TARGET opened in 1999; QuantLib closes on 25 December and 1 January in earlier years too.
    "TARGET": set(),
    # QuantLib carries today's bank holidays of England back before 1978 and lacks the Silver Jubilee
    # (1977) and the royal wedding of 1981.
    "UK": {D(1981, 7, 29)},
}


@pytest.mark.parametrize("name, reference, first_year", [
    ("US-GOVT", ql.UnitedStates(ql.UnitedStates.GovernmentBond), 1970),
    ("TARGET", ql.TARGET(), 1999),
    ("UK", ql.UnitedKingdom(ql.UnitedKingdom.Settlement), 1978),
], ids=["US-GOVT", "TARGET", "UK"])
def test_every_weekday_is_a_business_day_as_quantlibs_bond_market_calendar_says(name, reference, first_year):
    years = range(first_year, YEARS.stop)
    weekdays = _weekdays(years)
    expected = {day for day in weekdays if reference.isBusinessDay(ql.Date(day.day, day.month, day.year))}
    assert _business_days(holiday_calendar(name, years.start, years.stop - 1), weekdays) ^ expected == \
        QUANTLIB_DIFFERENCES[name]


@pytest.mark.parametrize("name", HOLIDAY_RULES)
def test_a_calendar_of_single_years_lists_what_one_of_them_all_does(name):
    # The input checks ask year by year, runs for spans of years: a holiday observed across the
    # turn of a year, or the year the source changes, must land in the same place.
    by_year = [day for year in YEARS for day in holiday_dates(name, year, year)]
    assert by_year == list(holiday_dates(name, YEARS.start, YEARS.stop - 1))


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


@pytest.mark.parametrize("year", [YEARS.start, YEARS.stop - 1])
@pytest.mark.parametrize("name", ["US-GOVT", "UK"])
def test_the_holidays_are_listed_for_a_year_either_side_of_the_supported_dates(name, year):
    # A run holds the holidays of the years either side of its dates; a year without any would pass
    # silently. TARGET has none before it opened, in 1999.
    assert len(holiday_dates(name, year, year)) >= 5
