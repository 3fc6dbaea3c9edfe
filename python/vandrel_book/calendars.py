"""Holiday calendars of the bond markets, generated from the ``holidays`` package.

The native ``HolidayCalendar`` tests a date against its holiday list by a linear scan, so each
calendar is built for the years a run needs and no more.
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

The ``holidays`` package vouches for the years 1901 to 2100 (its default range: later years come
out without a holiday, silently; TARGET's list starts with TARGET, in 1999), and a run needs the
holidays of a year either side of its dates: schedules step back from the dates they are given, and
business-day adjustments step over the end of a year. The library's own dates reach much further
(years -32767 to 32767).
"""

# Saturday and Sunday, numbered as the native state expects (Sunday 0 .. Saturday 6).
WEEKEND = [0, 6]
_STATE_VERSION = 1


def _us_government_bonds(years: range) -> Iterable[dt.date]:
    """US federal holidays (with their observed days) and Good Friday."""
    yield from holidays.US(years=years)
    yield from (easter(year) - dt.timedelta(days=2) for year in years)


def _target(years: range) -> Iterable[dt.date]:
    return holidays.financial_holidays("XECB", years=years)


def _united_kingdom(years: range) -> Iterable[dt.date]:
    """Bank holidays of England and Wales, where the London market settles."""
    return holidays.UK(subdiv="ENG", years=years)


HOLIDAY_RULES: dict[str, Callable[[range], Iterable[dt.date]]] = {
    "US-GOVT": _us_government_bonds,
    "TARGET": _target,
    "UK": _united_kingdom,
}
"""Calendar names accepted in the ``calendar`` column, with the rule that lists their holidays.

``"US-GOVT"``: US federal holidays (with their observed days) and Good Friday; ``"TARGET"``: the
TARGET2 closing days of the euro area; ``"UK"``: bank holidays of England and Wales. Each rule takes a
``range`` of years and yields dates.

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

    The library's :class:`~vandrel.date.HolidayCalendar` tests each date against its whole holiday
    list, so the calendar holds only the years asked for: dates outside them see weekends only.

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
