"""Date Operations"""

import datetime
from typing import ClassVar

from vandrel._enum import _Enum
from vandrel._state import _Saved

class Tenor(_Saved):
    """A period such as "2D", "3W", "6M" or "10Y"."""

    def __init__(self, text: str, /) -> None:
        """Parse a tenor; ValueError for text that is not a tenor."""

class HolidayCalendar(_Saved):
    """Saturday and Sunday off, no holidays."""

    def __init__(self) -> None: ...

class BDC(_Enum):
    """Business-day convention. Other numbers, e.g. BDC(4), give a value named "???"."""

    NO_ADJ: ClassVar[BDC]
    FOLLOWING: ClassVar[BDC]
    MODIFIED_FOLLOWING: ClassVar[BDC]
    PRECEEDING: ClassVar[BDC]
    __members__: ClassVar[dict[str, BDC]]

class DCM(_Enum):
    """Day-count method. DCM(4) is the 365-day method that skips 29 February."""

    ACT_ACT: ClassVar[DCM]
    ACT_360: ClassVar[DCM]
    ACT_365: ClassVar[DCM]
    ACT_365F: ClassVar[DCM]
    __members__: ClassVar[dict[str, DCM]]

NO_ADJ: BDC
FOLLOWING: BDC
MODIFIED_FOLLOWING: BDC
PRECEEDING: BDC
ACT_ACT: DCM
ACT_360: DCM
ACT_365: DCM
ACT_365F: DCM

def add_tenor(date: datetime.date, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC, /) -> datetime.date:
    """Move a date by a tenor in calendar units, then adjust it by the convention under the calendar."""

def year_frac(start: datetime.date, end: datetime.date, dcm: DCM, /) -> float:
    """Years from start to end under the day-count method (negative when end is earlier)."""
