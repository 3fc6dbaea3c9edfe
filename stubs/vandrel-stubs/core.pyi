"""Core related functionalities

The evaluation context every valuation is made against, and the calibration settings it carries.

Examples
--------
The examples of this page start from the module and a six-month bill on a calendar named ``US``:

>>> import datetime as dt
>>> from vandrel import core, date, rates
>>> bill = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
...                   date.BDC.FOLLOWING, date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE,
...                   1.0, date.Tenor("2D"))
"""

import datetime

from vandrel._state import _Saved
from vandrel.date import HolidayCalendar
import vandrel.rates

class EvaluationContext(_Saved):
    """What every valuation is made as of: market date, calendars by name, calibration settings, reference data.

    Instruments and curves take the context as an argument of each calculation; they do not keep it. An
    instrument finds its calendar in the context under its own calendar name, and counts settlement from
    the market date. Caches of instruments are keyed on the market date alone: a second context with the
    same market date but other calendars gets the answers cached for the first (use a new instrument, or
    pickle and restore one, to start afresh). Curves calibrate with the context of their first question and
    then keep their calibration for every later context (see :class:`~vandrel.rates.YieldCurve`). All four
    arguments are copied into the context.

    Parameters
    ----------
    market_date : datetime.date
        The date valuations are made on: the start of settlement lags and of the curve's time.
    calendars : dict[str, HolidayCalendar]
        Calendars by the names instruments give (case-sensitive).
    calibration_config : CalibrationConfig
        Settings of curve calibration.
    bonds_refdata : vandrel.rates.BondRefDataConfig
        Reference data of bills and bonds, carried for callers; no valuation reads it.

    Raises
    ------
    TypeError
        For arguments of the wrong types, including ``None``.

    Examples
    --------
    >>> context = core.EvaluationContext(dt.date(2024, 3, 28), {"US": date.HolidayCalendar()},
    ...                                  core.CalibrationConfig(10000, 1e-6),
    ...                                  rates.BondRefDataConfig({}, {}))
    >>> context
    EvaluationContext(2024-03-28, calendars ['US'], CalibrationConfig(10000, 1e-06), reference data of 0 bills and 0 bonds)
    >>> bill._get_settlement_date(context)
    datetime.date(2024, 4, 1)

    An instrument whose calendar the context lacks cannot be valued; the exception's note names the
    calendar:

    >>> empty = core.EvaluationContext(dt.date(2024, 3, 28), {}, core.CalibrationConfig(10000, 1e-6),
    ...                                rates.BondRefDataConfig({}, {}))
    >>> rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29), date.BDC.FOLLOWING,
    ...            date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE, 1.0,
    ...            date.Tenor("2D"))._price(empty)
    Traceback (most recent call last):
    ...
    RuntimeError: Caught an unknown exception!
    Could not find calendar US in calendar map
    """

    def __init__(
        self,
        market_date: datetime.date,
        calendars: dict[str, HolidayCalendar],
        calibration_config: CalibrationConfig,
        bonds_refdata: vandrel.rates.BondRefDataConfig,
        /,
    ) -> None: ...

    def _set_calendars(self, calendars: dict[str, HolidayCalendar], /) -> None:
        """Replace or add the given calendars by name; the others stay.

        Parameters
        ----------
        calendars : dict[str, HolidayCalendar]
            Calendars to copy in under their names.

        Examples
        --------
        >>> context = core.EvaluationContext(dt.date(2024, 3, 28), {"US": date.HolidayCalendar()},
        ...                                  core.CalibrationConfig(10000, 1e-6),
        ...                                  rates.BondRefDataConfig({}, {}))
        >>> context._set_calendars({"GB": date.HolidayCalendar()})
        >>> list(context.calendars)
        ['GB', 'US']
        """

    def _set_calibration_config(self, config: CalibrationConfig, /) -> None:
        """Replace the calibration settings (a copy of ``config``).

        Curves already calibrated keep their calibration; the settings apply to calibrations to come.
        """

    def _set_bonds_refdata(self, refdata: vandrel.rates.BondRefDataConfig, /) -> None:
        """Replace the reference data as a whole.

        Records under keys both hold are overwritten in place and records under keys ``refdata`` lacks are
        dropped from the context; views of records taken earlier stay valid.
        """

    @property
    def market_date(self) -> datetime.date:
        """The valuation date (read-only)."""

    @property
    def calibration_config(self) -> CalibrationConfig:
        """The calibration settings, a view of the context's own, which shows later replacements."""

    @property
    def calendars(self) -> dict[str, HolidayCalendar]:
        """A new dict on every access, ordered by name.

        Changing the dict does not change the context; use :meth:`_set_calendars`.
        """

    @property
    def bonds_refdata(self) -> vandrel.rates.BondRefDataConfig:
        """The reference data, a view of the context's own; its records can be changed in place."""

class CalibrationConfig(_Saved):
    """Settings of curve calibration, carried by :class:`EvaluationContext`.

    Parameters
    ----------
    max_iter : int
        The budget of cost-function evaluations of a Nelson-Siegel-Svensson fit
        (:class:`~vandrel.rates.NSSBondCurve`); 0 or less makes every such fit fail. Zero curves do not read it.
    x_tol : float
        Carried along only: no calibration reads it.

    Raises
    ------
    TypeError
        For a ``max_iter`` that is not an integer fitting in 32 bits, or an ``x_tol`` that is not a number.

    Examples
    --------
    >>> core.CalibrationConfig(10000, 1e-6)
    CalibrationConfig(10000, 1e-06)
    """

    def __init__(self, max_iter: int, x_tol: float, /) -> None: ...
