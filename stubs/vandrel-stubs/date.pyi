"""Date Operations

Tenors, holiday calendars, business-day conventions, day-count methods, and the two functions built on
them: :func:`add_tenor` moves a date by a tenor and adjusts it to a business day, :func:`year_frac` measures
the years between two dates. Dates are :class:`datetime.date` objects (a :class:`datetime.datetime` is
accepted where a date is expected; its time of day is ignored). Every function takes its arguments by
position only.

Examples
--------
The examples of this page start from the module and a calendar with Saturday and Sunday off:

>>> import datetime as dt
>>> from vandrel import date
>>> cal = date.HolidayCalendar()
"""

import datetime
from typing import ClassVar

from vandrel._enum import _Enum
from vandrel._state import _Saved

class Tenor(_Saved):
    """A period such as "2D", "3W", "6M" or "10Y".

    A tenor is one signed whole count of one unit: days (``D``), weeks (``W``), months (``M``) or years
    (``Y``), the unit letter in either case. It is used as a settlement lag (calendar days after the market
    date), as a coupon frequency, and with :func:`add_tenor`. Its ``repr`` shows the text it was made from.

    Parameters
    ----------
    text : str
        ``<optional minus><digits><unit letter>``, nothing before or after, e.g. ``"2D"``, ``"-1M"``,
        ``"6m"``. The count must fit in a signed 32-bit integer.

    Raises
    ------
    ValueError
        For text of another form: ``"<text> can't be parsed into a valid tenor"``.
    IndexError
        For a count outside 32 bits: message ``"stoi"``, with a note saying which tenor's count does not
        fit.
    TypeError
        For an argument that is not a ``str``.

    Examples
    --------
    >>> date.Tenor("6M")
    Tenor('6M')
    >>> date.add_tenor(dt.date(2024, 3, 1), date.Tenor("-1w"), cal, date.BDC.NO_ADJ)
    datetime.date(2024, 2, 23)
    >>> date.Tenor("6 months")
    Traceback (most recent call last):
    ...
    ValueError: 6 months can't be parsed into a valid tenor
    """

    def __init__(self, text: str, /) -> None: ...

class HolidayCalendar(_Saved):
    """Saturday and Sunday off, no holidays.

    The business-day calendar of :func:`add_tenor` and of the instruments: a day is a business day unless
    it is a Saturday or a Sunday. Its name is ``"NO_HOL"``. Instruments do not hold a calendar: they name
    one, and the :class:`~vandrel.core.EvaluationContext` maps names to calendars.

    Examples
    --------
    >>> date.HolidayCalendar()
    HolidayCalendar('NO_HOL', 0 holidays, weekend Sat Sun)
    >>> saturday = dt.date(2024, 3, 2)
    >>> date.add_tenor(saturday, date.Tenor("0D"), date.HolidayCalendar(), date.BDC.FOLLOWING)
    datetime.date(2024, 3, 4)
    """

    def __init__(self) -> None: ...

class BDC(_Enum):
    """Business-day convention: how a date that is not a business day is moved to one.

    A business day is never moved, whatever the convention. Other numbers, e.g. BDC(4), give a value named
    "???"; :func:`add_tenor` accepts it for a date that is already a business day and raises
    ``ValueError("Unsupported Business Day Convention: 4")`` for any other. The members are also module
    constants (``date.FOLLOWING is date.BDC.FOLLOWING``).

    Examples
    --------
    >>> saturday = dt.date(2024, 8, 31)
    >>> [date.add_tenor(saturday, date.Tenor("0D"), cal, bdc).isoformat()
    ...  for bdc in date.BDC.__members__.values()]
    ['2024-08-31', '2024-09-02', '2024-08-30', '2024-08-30']
    >>> date.BDC(3).name, int(date.BDC.MODIFIED_FOLLOWING), date.BDC(4).name
    ('MODIFIED_FOLLOWING', 3, '???')
    """

    NO_ADJ: ClassVar[BDC]
    """No adjustment, the date is kept (number 0)."""
    FOLLOWING: ClassVar[BDC]
    """The next business day (number 1)."""
    MODIFIED_FOLLOWING: ClassVar[BDC]
    """The next business day, unless it falls in the next month, then the previous one (number 3)."""
    PRECEEDING: ClassVar[BDC]
    """The previous business day; the name is spelt so (number 2)."""
    __members__: ClassVar[dict[str, BDC]]
    """The named members by name."""

class DCM(_Enum):
    """Day-count method: how the years between two dates are counted.

    DCM(4) is the 365-day method that skips 29 February: actual days less the 29 Februarys the period is
    taken to contain, over 365. Its name is "???". The members are also module constants
    (``date.ACT_360 is date.DCM.ACT_360``). :func:`year_frac` computes them.

    Examples
    --------
    >>> start, end = dt.date(2024, 1, 1), dt.date(2025, 1, 1)
    >>> [date.year_frac(start, end, dcm) for dcm in (date.DCM.ACT_360, date.DCM.ACT_365F, date.DCM(4))]
    [1.0166666666666666, 1.0027397260273974, 1.0]
    """

    ACT_ACT: ClassVar[DCM]
    """Named, but no calculation supports it (number 0).

    :func:`year_frac` raises ``ValueError("Unsupported Day Count Method: 0")``, and so does every
    instrument using it."""
    ACT_360: ClassVar[DCM]
    """Actual days over 360 (number 1)."""
    ACT_365: ClassVar[DCM]
    """Each calendar year the period touches counts in its own length, 365 or 366 days (number 2).

    Across a year end it measures from each date to its own year's boundary (31 December, 1 January; a zero-day stub
    counts one day) and a whole year in between as 31 December less 1 January, so a period of one year is
    not exactly 1.0, and reversed dates in different years give a positive result."""
    ACT_365F: ClassVar[DCM]
    """Actual days over 365, fixed (number 3)."""
    __members__: ClassVar[dict[str, DCM]]
    """The named members by name."""

NO_ADJ: BDC
"""Same as ``BDC.NO_ADJ``."""
FOLLOWING: BDC
"""Same as ``BDC.FOLLOWING``."""
MODIFIED_FOLLOWING: BDC
"""Same as ``BDC.MODIFIED_FOLLOWING``."""
PRECEEDING: BDC
"""Same as ``BDC.PRECEEDING``."""
ACT_ACT: DCM
"""Same as ``DCM.ACT_ACT`` (not supported by any calculation)."""
ACT_360: DCM
"""Same as ``DCM.ACT_360``."""
ACT_365: DCM
"""Same as ``DCM.ACT_365``."""
ACT_365F: DCM
"""Same as ``DCM.ACT_365F``."""

def add_tenor(date: datetime.date, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC, /) -> datetime.date:
    """Move a date by a tenor in calendar units, then adjust it by the convention under the calendar.

    Years and months move the month and keep the day of the month; a day the month does not have rolls
    over into the next month (31 January + 1M is 2 March in a leap year, before adjustment). Days and
    weeks are calendar days, not business days. Only the result is adjusted, by ``bdc``: with ``NO_ADJ``
    the calendar is not consulted.

    Parameters
    ----------
    date : datetime.date
        The date to move.
    tenor : Tenor
        How far, possibly negative.
    calendar : HolidayCalendar
        The business days to adjust to.
    bdc : BDC
        The convention that moves a result that is not a business day.

    Returns
    -------
    datetime.date
        The moved, adjusted date.

    Raises
    ------
    ValueError
        ``"Unsupported Business Day Convention: <number>"`` for an unnamed convention (e.g. ``BDC(4)``)
        when the moved date is not a business day.
    OverflowError
        ``"Date arithmetic leaves the representable years"`` when the result leaves years -32767 to 32767.
    TypeError
        For a result after year 9999, which :class:`datetime.date` cannot hold ("Unable to convert
        function return value to a Python type!"), and for arguments of the wrong types.

    Examples
    --------
    Friday 1 March 2024 plus two days is a Sunday, moved to Monday:

    >>> date.add_tenor(dt.date(2024, 3, 1), date.Tenor("2D"), cal, date.BDC.FOLLOWING)
    datetime.date(2024, 3, 4)
    >>> date.add_tenor(dt.date(2024, 3, 1), date.Tenor("6M"), cal, date.BDC.MODIFIED_FOLLOWING)
    datetime.date(2024, 9, 2)
    >>> date.add_tenor(dt.date(2024, 1, 31), date.Tenor("1M"), cal, date.BDC.NO_ADJ)
    datetime.date(2024, 3, 2)
    """

def year_frac(start: datetime.date, end: datetime.date, dcm: DCM, /) -> float:
    """Years from start to end under the day-count method (negative when end is earlier).

    Parameters
    ----------
    start : datetime.date
        Start of the period.
    end : datetime.date
        End of the period.
    dcm : DCM
        The day-count method; see :class:`DCM` for each one's rule. ``ACT_365`` gives a positive
        result for reversed dates in different years.

    Returns
    -------
    float
        The period in years.

    Raises
    ------
    ValueError
        ``"Unsupported Day Count Method: 0"`` for ``DCM.ACT_ACT`` (and the same with the number for any
        other unsupported number).
    TypeError
        For arguments of the wrong types, e.g. a plain ``int`` for ``dcm``.

    Examples
    --------
    >>> date.year_frac(dt.date(2024, 3, 1), dt.date(2024, 9, 1), date.DCM.ACT_360)
    0.5111111111111111
    >>> date.year_frac(dt.date(2024, 9, 1), dt.date(2024, 3, 1), date.DCM.ACT_365F)
    -0.5041095890410959
    >>> date.year_frac(dt.date(2024, 1, 1), dt.date(2025, 1, 1), date.DCM.ACT_365)
    1.0000074855902388
    >>> date.year_frac(dt.date(2024, 1, 1), dt.date(2025, 1, 1), date.DCM.ACT_ACT)
    Traceback (most recent call last):
    ...
    ValueError: Unsupported Day Count Method: 0
    """
