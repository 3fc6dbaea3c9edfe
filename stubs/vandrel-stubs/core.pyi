"""Core related functionalities"""

import datetime

from vandrel._state import _Saved
from vandrel.date import HolidayCalendar
from vandrel.rates import BondRefDataConfig

class EvaluationContext(_Saved):
    """What every valuation is made as of: market date, calendars by name, calibration settings, reference data."""

    def __init__(
        self,
        market_date: datetime.date,
        calendars: dict[str, HolidayCalendar],
        calibration_config: CalibrationConfig,
        bonds_refdata: BondRefDataConfig,
        /,
    ) -> None:
        """All four are copied into the context."""

    def _set_calendars(self, calendars: dict[str, HolidayCalendar], /) -> None:
        """Replace or add the given calendars by name; the others stay."""

    def _set_calibration_config(self, config: CalibrationConfig, /) -> None: ...
    def _set_bonds_refdata(self, refdata: BondRefDataConfig, /) -> None:
        """Replace the reference data as a whole."""

    @property
    def market_date(self) -> datetime.date: ...
    @property
    def calibration_config(self) -> CalibrationConfig: ...
    @property
    def calendars(self) -> dict[str, HolidayCalendar]:
        """A new dict on every access, ordered by name."""

    @property
    def bonds_refdata(self) -> BondRefDataConfig: ...

class CalibrationConfig(_Saved):
    def __init__(self, max_iter: int, x_tol: float, /) -> None:
        """max_iter limits curve calibration (cost-function evaluations of the NSS fit); x_tol is carried only."""
