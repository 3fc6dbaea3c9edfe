"""Holiday calendars of the bond markets, generated from ``pandas_market_calendars`` and ``holidays``.

The native ``HolidayCalendar`` answers whether a date is a holiday by a bit per day, from its first
holiday to its last, however many holidays it holds. Each calendar holds the holidays of the years
asked for, a run's those its dates need (see :func:`~vandrel_book.market.years_needed`): dates
outside them see weekends only.
"""

from __future__ import annotations

import datetime as dt
import functools
from collections.abc import Callable, Iterable

import holidays
from dateutil.easter import easter

from vandrel import date as vd

FIRST_DATE = dt.date(1902, 1, 1)
"""The earliest date the job supports; see :data:`LAST_DATE`."""
LAST_DATE = dt.date(2099, 12, 31)
"""The dates the job supports, in the tables and as the market date.

Every calendar lists its holidays for the years 1901 to 2100, and a run needs the holidays of a
year either side of its dates: schedules step back from the dates they are given, and business-day
adjustments step over the end of a year. The ``holidays`` package vouches for the years 1901 to 2100
(its default range: later years come out without a holiday, silently), and
``pandas_market_calendars`` lists SIFMA's Good Friday closes up to 2100. The library's own dates
reach much further (years -32767 to 32767).
"""

# Saturday and Sunday, numbered as the native state expects (Sunday 0 .. Saturday 6).
WEEKEND = [0, 6]
_STATE_VERSION = 1

SIFMA_FIRST_YEAR = 1986
"""The first year ``"US-GOVT"`` takes from ``pandas_market_calendars``' SIFMA US calendar.

The library lists closes from 1970 (pandas' first year for holiday calendars; none before), but by
today's rules: from 1970 it closes on Martin Luther King Jr. Day, a holiday from 1986, and in
1971-1977 on 11 November, when Veterans Day was on the fourth Monday of October. Earlier years take
the US federal holidays of their time (with their observed days) and Good Friday.
"""


@functools.cache
def _sifma_us_closes() -> tuple[dt.date, ...]:
    """The full closes of the SIFMA US calendar from 1986 to the last year a run may need.

    Built once for all those years, in about 0.3 s: the library takes some 50 ms for even a single
    year, and the input checks ask year by year. Its holidays by rule and its Good Fridays from 2021
    (full closes unless the jobs report comes out that day), merged as the calendar merges them.
    """
    # Imported here, as the first US-GOVT calendar is built: the library takes about 0.4 s
    # to import, which the package's import and the command's --help need not pay.
    import pandas_market_calendars as mcal

    sifma = mcal.get_calendar("SIFMA_US")
    by_rule = sifma.regular_holidays.holidays(dt.date(SIFMA_FIRST_YEAR, 1, 1), dt.date(LAST_DATE.year + 1, 12, 31))
    return tuple(sorted({*by_rule.date, *(day.date() for day in sifma.adhoc_holidays)}))


def _us_government_bonds(years: range) -> Iterable[dt.date]:
    """The US bond market's full closes as SIFMA recommends them; before 1986, US federal holidays
    (with their observed days) and Good Friday."""
    yield from (day for day in _sifma_us_closes() if day.year in years)
    earlier = range(years.start, min(years.stop, SIFMA_FIRST_YEAR))
    yield from holidays.US(years=earlier)
    yield from (easter(year) - dt.timedelta(days=2) for year in earlier)


def _target(years: range) -> Iterable[dt.date]:
    """TARGET2's closing days, from 1999 when TARGET opened."""
    # Bunds settle on TARGET2's days: pandas_market_calendars has Eurex's trading days (closed on
    # 24 and 31 December too), not TARGET2's.
    return holidays.financial_holidays("XECB", years=years)


def _united_kingdom(years: range) -> Iterable[dt.date]:
    """Bank holidays of England and Wales, where gilts settle."""
    # The bank holidays with their history (one-off ones included) for every year: the London Stock
    # Exchange's calendars list nothing before 1970 (pandas_market_calendars) or 2000 (holidays'
    # XLON), and pandas_market_calendars' SIFMA UK calendar adds the US holidays.
    return holidays.UK(subdiv="ENG", years=years)


HOLIDAY_RULES: dict[str, Callable[[range], Iterable[dt.date]]] = {
    "US-GOVT": _us_government_bonds,
    "TARGET": _target,
    "UK": _united_kingdom,
}
"""Calendar names accepted in the ``calendar`` column, with the rule that lists their holidays.

``"US-GOVT"``: the full closes of the US bond market as SIFMA recommends them, from
``pandas_market_calendars`` (open on the Friday before New Year's Day or Veterans Day on a Saturday,
and from 2021 on Good Friday when the jobs report comes out that day), from 1986: earlier years
have the US federal holidays (with their observed days) and Good Friday, from ``holidays`` (see
:data:`SIFMA_FIRST_YEAR`); ``"TARGET"``: the TARGET2 closing days of the euro area, where Bunds settle, from
``holidays`` (none before 1999, when TARGET opened); ``"UK"``: bank holidays of England and Wales,
where gilts settle, from ``holidays``. Each rule takes a ``range`` of years and yields dates.

Examples
--------
>>> from vandrel_book import HOLIDAY_RULES
>>> list(HOLIDAY_RULES)
['US-GOVT', 'TARGET', 'UK']
"""


@functools.lru_cache(maxsize=256)
def holiday_dates(name: str, first_year: int, last_year: int) -> tuple[dt.date, ...]:
    """The sorted holidays of a calendar from 1 January of first_year to 31 December of last_year."""
    years = range(first_year, last_year + 1)
    return tuple(sorted({day for day in HOLIDAY_RULES[name](years) if first_year <= day.year <= last_year}))


def holiday_calendar(name: str, first_year: int, last_year: int) -> vd.HolidayCalendar:
    """A native calendar with Saturday and Sunday off and the holidays of the years given.

    The library's :class:`~vandrel.date.HolidayCalendar` answers a date by a bit per day, however
    many holidays it holds. The calendar holds the holidays of the years asked for only: dates
    outside them see weekends only.

    Parameters
    ----------
    name : str
        A key of :data:`HOLIDAY_RULES`, which also becomes the calendar's name.
    first_year, last_year : int
        The years whose holidays the calendar holds, both included.

    Returns
    -------
    vandrel.date.HolidayCalendar
        The calendar, to put in an evaluation context under ``name``.

    Raises
    ------
    KeyError
        For a name that is not in :data:`HOLIDAY_RULES`.

    Examples
    --------
    >>> import datetime as dt
    >>> from vandrel import date
    >>> from vandrel_book import holiday_calendar
    >>> us = holiday_calendar("US-GOVT", 2024, 2024)
    >>> us
    HolidayCalendar('US-GOVT', 12 holidays, weekend Sun Sat)

    Good Friday, 29 March 2024, is a holiday of the US government bond market:

    >>> date.add_tenor(dt.date(2024, 3, 28), date.Tenor("1D"), us, date.BDC.FOLLOWING)
    datetime.date(2024, 4, 1)
    """
    # The native class has no constructor taking holidays: its saved state is the way in.
    calendar = vd.HolidayCalendar.__new__(vd.HolidayCalendar)
    calendar.__setstate__((_STATE_VERSION, name, list(holiday_dates(name, first_year, last_year)), WEEKEND))
    return calendar


def holiday_calendars(names: Iterable[str], first_year: int, last_year: int) -> dict[str, vd.HolidayCalendar]:
    """The named calendars over the same years, keyed by name as the evaluation context wants them."""
    return {name: holiday_calendar(name, first_year, last_year) for name in sorted(set(names))}
