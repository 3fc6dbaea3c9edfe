"""Rates related functionalities

Debt instruments (:class:`Bill`, :class:`Bond`), the yield curves built on them (:class:`ZeroCurve`,
:class:`NSSBondCurve`, a Nelson-Siegel-Svensson fit, NSS), the set of parallel-shocked curves used
for risk (:class:`RiskYieldCurveSet`), their enumerations and the reference-data records carried by
the evaluation context.

Conventions of the whole module:

- Rates, yields, coupons and shocks are decimal fractions (``0.0515`` is 5.15 %); one basis point (bp)
  is ``0.0001``. Times are years, counted by a :class:`~vandrel.date.DCM`.
- Prices and quotes are per unit of face (par is ``1.0``). The notional only scales the results stated in
  money: ``_flows``, ``_accrued_interests``, ``_dv01`` and ``_effective_convexity``.
- Every calculation takes an :class:`~vandrel.core.EvaluationContext`; an instrument looks its calendar up
  in it by name. A context that lacks it raises ``RuntimeError("Caught an unknown exception!")`` with the
  note ``"Could not find calendar <name> in calendar map"``. Failures reported this way (a plain message
  from the native code) always carry their text as a note (``exception.__notes__``).
- Instruments cache their settlement date, schedules and flows by market date; curves calibrate on first
  use and keep their calibration (see :class:`YieldCurve`).
- Methods take their arguments by position only. ``None`` for an object argument raises ``TypeError``,
  except where a curve or an instrument is expected: the ``ValueError`` each method states.

Examples
--------
The examples of this page start from the objects of the getting-started guide: a context of Friday
1 March 2024 with one calendar, ``US`` (Saturday and Sunday off), a six-month bill and a ten-year
bond quoted on it, a zero curve bootstrapped from the two and its risk set:

>>> import datetime as dt
>>> from vandrel import core, date, rates
>>> ctx = core.EvaluationContext(dt.date(2024, 3, 1), {"US": date.HolidayCalendar()},
...                              core.CalibrationConfig(10000, 1e-6),
...                              rates.BondRefDataConfig({}, {}))
>>> bill = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
...                   date.BDC.FOLLOWING, date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE,
...                   1.0, date.Tenor("2D"))
>>> bond = rates.Bond("Treasury", "USD", dt.date(2024, 2, 15), dt.date(2024, 2, 15),
...                   dt.date(2034, 2, 15), date.BDC.FOLLOWING, date.DCM.ACT_365F, "US", 0.9823,
...                   0.04, rates.QuoteType.CLEAN_PRICE, 1.0, date.Tenor("2D"), date.Tenor("6M"),
...                   rates.YieldCalcType.STREET)
>>> curve = rates.ZeroCurve("UST", dt.date(2024, 3, 1), [bill, bond],
...                         rates.DiscountingType.CONTINUOUS, rates.InterpolationType.LOGLINEAR,
...                         rates.InterpolationType.LOGLINEAR)
>>> risk = rates.RiskYieldCurveSet(curve)
"""

import datetime
from collections.abc import Sequence
from typing import ClassVar

from vandrel._enum import _Enum
from vandrel._state import _Saved
from vandrel.core import EvaluationContext
from vandrel.date import BDC, DCM, Tenor

class YieldCurve:
    """Base of ZeroCurve and NSSBondCurve; not built directly.

    Calibrates lazily, with the context of the first _get_df or _get_spot_rate, until _set_quotes.

    A curve shares its instruments with their Python objects: it prices them as they are quoted when it
    calibrates. Once calibrated it answers every later context from that calibration, whatever its market
    date or calendars, until :meth:`_set_quotes` re-quotes it. Building the class itself raises
    ``TypeError``, and so does pickling an object that is only a ``YieldCurve``.
    """

    def _get_spot_rate(self, ctx: EvaluationContext, date: datetime.date, dcm: DCM, /) -> float:
        """Spot rate at date as a decimal fraction, under the curve's discounting type.

        Parameters
        ----------
        ctx : EvaluationContext
            Used to calibrate, if the curve is not calibrated yet.
        date : datetime.date
            The date, on or after the curve date.
        dcm : DCM
            Measures the time ``t`` from the curve date to ``date``.

        Returns
        -------
        float
            For a zero curve the rate of its discount factor: ``-ln(df) / t`` (CONTINUOUS) or
            ``df ** (-1 / t) - 1`` (SIMPLE), NaN at the curve date itself; for an NSS curve the model's
            spot rate at ``t``.

        Raises
        ------
        RuntimeError
            ``"Cannot compute spot rate for a date in the past"`` for a date before the curve date;
            ``"Calibration failed!"`` and the failures of calibration (see each curve class).

        Examples
        --------
        >>> round(curve._get_spot_rate(ctx, dt.date(2029, 3, 1), date.DCM.ACT_365F), 10)
        0.0421416105
        """

    def _get_df(self, ctx: EvaluationContext, date: datetime.date, dcm: DCM, /) -> float:
        """Discount factor at date.

        Parameters
        ----------
        ctx : EvaluationContext
            Used to calibrate, if the curve is not calibrated yet.
        date : datetime.date
            The payment date.
        dcm : DCM
            Measures time for an NSS curve; a zero curve ignores it (it interpolates in calendar days).

        Returns
        -------
        float
            The value at the curve date of one unit paid on ``date``.

        Raises
        ------
        RuntimeError
            The failures of calibration, and what each curve class says of dates it cannot reach.

        Examples
        --------
        >>> round(curve._get_df(ctx, dt.date(2029, 3, 1), date.DCM.ACT_365F), 10)
        0.8099169972
        """

    def _get_fwd(self, ctx: EvaluationContext, start: datetime.date, end: datetime.date, /) -> float:
        """Not implemented yet: always 0.0, without calibrating."""

    def _set_quotes(self, quotes: Sequence[tuple[float, QuoteType]], /) -> None:
        """Re-quote the curve's instruments by position (shared with their Python objects) and reset calibration.

        Quote ``i`` goes to the curve's instrument ``i``: in maturity order for a :class:`ZeroCurve`, in the
        order given for an :class:`NSSBondCurve`. Fewer quotes than instruments re-quote only the first
        ones. The curve is uncalibrated afterwards: a zero curve drops its pillars, an NSS curve's starting
        point becomes ``(0, 0, 0, 0, 1, 1)``. Instrument caches are kept.

        Parameters
        ----------
        quotes : Sequence[tuple[float, QuoteType]]
            ``(quote, quote type)`` pairs, as :meth:`DebtInstrument._set_quote` takes them.

        Raises
        ------
        ValueError
            ``"Cannot set <n> quotes on a curve of <m> instruments"`` for more quotes than instruments;
            nothing is changed then.

        Examples
        --------
        >>> b = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
        ...                date.BDC.FOLLOWING, date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE,
        ...                1.0, date.Tenor("2D"))
        >>> c = rates.ZeroCurve("B", dt.date(2024, 3, 1), [b], rates.DiscountingType.CONTINUOUS,
        ...                     rates.InterpolationType.LOGLINEAR, rates.InterpolationType.LOGLINEAR)
        >>> c._get_df(ctx, dt.date(2024, 8, 29), date.DCM.ACT_360)
        0.9745361111111112
        >>> c._set_quotes([(0.06, rates.QuoteType.RATE)])
        >>> b.quote, c
        (0.06, ZeroCurve('B', 2024-03-01, 1 instruments, not calibrated))
        >>> c._get_df(ctx, dt.date(2024, 8, 29), date.DCM.ACT_360)
        0.9703333333333334
        """

class NielsonSiegelSvenssonModel(_Saved):
    """Nelson-Siegel-Svensson parameters: betas in rate units, taus in years.

    The spot rate at ``t`` years is ``beta0 + beta1 * f1 + beta2 * (f1 - e1) + beta3 * (f2 - e2)``, with
    ``e1 = exp(-t / tau1)``, ``f1 = (1 - e1) / (t / tau1)``, and ``e2``, ``f2`` the same with ``tau2``. The
    six parameters are read-write attributes. The model is the starting point and, once fitted, the result
    of an :class:`NSSBondCurve`.

    Parameters
    ----------
    beta0, beta1, beta2, beta3 : float
        Level, slope and the two curvature loadings, as decimal fractions.
    tau1, tau2 : float
        The decay times, in years.

    Examples
    --------
    >>> model = rates.NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
    >>> round(model._spot_rate(10.0), 10)
    0.0409999546
    >>> round(model._df(10.0, rates.DiscountingType.CONTINUOUS), 10)
    0.6636505514
    >>> model.tau2 = 8.0
    >>> model
    NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 8.0)
    """

    beta0: float
    """Long-run level of the spot rate."""
    beta1: float
    """Loading of the slope term."""
    beta2: float
    """Loading of the first curvature term (decay ``tau1``)."""
    beta3: float
    """Loading of the second curvature term (decay ``tau2``)."""
    tau1: float
    """Decay time of the slope and first curvature terms, in years."""
    tau2: float
    """Decay time of the second curvature term, in years."""
    def __init__(self, beta0: float, beta1: float, beta2: float, beta3: float, tau1: float, tau2: float, /) -> None: ...

    def _spot_rate(self, t: float, /) -> float:
        """Spot rate at t years.

        Parameters
        ----------
        t : float
            Time in years. There is no guard: ``t = 0`` or a zero ``tau`` give NaN, as IEEE arithmetic does.

        Returns
        -------
        float
            The rate as a decimal fraction.
        """

    def _df(self, t: float, discounting_type: DiscountingType, /) -> float:
        """Discount factor at t years.

        Parameters
        ----------
        t : float
            Time in years.
        discounting_type : DiscountingType
            How the spot rate ``r`` compounds: ``(1 + r) ** -t`` (SIMPLE) or ``exp(-r * t)`` (CONTINUOUS).

        Returns
        -------
        float
            The discount factor.

        Raises
        ------
        RuntimeError
            ``"Discounting Type: <number> is not supported"`` for an unnamed discounting type.
        """

class QuoteType(_Enum):
    """What an instrument's quote is.

    A :class:`Bill` takes ``RATE`` or ``PRICE``, a :class:`Bond` ``RATE``, ``CLEAN_PRICE`` or ``DIRTY_PRICE``.
    An instrument may be built with any quote type; a price or rate asked of it with one it does not take
    raises ``RuntimeError("Caught an unknown exception!")`` with the note
    ``"Quote Type: <number>not supported for Bills"`` (or ``Bonds``; the message has no space before
    "not").

    Examples
    --------
    >>> list(rates.QuoteType.__members__)
    ['RATE', 'SPREAD', 'PRICE', 'CLEAN_PRICE', 'DIRTY_PRICE']
    """

    RATE: ClassVar[QuoteType]
    """A bill's discount rate or a bond's yield, as a decimal fraction (number 0)."""
    SPREAD: ClassVar[QuoteType]
    """Named, but neither instrument takes it (number 1)."""
    PRICE: ClassVar[QuoteType]
    """A bill's price per unit of face (number 2)."""
    CLEAN_PRICE: ClassVar[QuoteType]
    """A bond's price per unit of face without accrued interest (number 3)."""
    DIRTY_PRICE: ClassVar[QuoteType]
    """A bond's price per unit of face with accrued interest (number 4)."""
    __members__: ClassVar[dict[str, QuoteType]]
    """The named members by name."""

class YieldCalcType(_Enum):
    """How a :class:`Bond` turns a yield ``y`` into a dirty price per unit of face, and back.

    ``YieldCalcType(2)`` and ``YieldCalcType(3)`` have no name ("???"); a bond using them raises
    ``RuntimeError("Caught an unknown exception!")`` with the note ``"Yield Calculation: <number> is not
    supported"`` when it converts a yield.
    """

    CURRENT_YIELD: ClassVar[YieldCalcType]
    """Dirty price = accrued interest + ``y / coupon_rate``, per unit of face (number 0)."""
    SIMPLE_YIELD: ClassVar[YieldCalcType]
    """Dirty price = accrued interest + ``(1 / t + coupon_rate) / (1 / t + y)`` (number 1).

    ``t`` is the years from settlement to maturity, counting 365-day years that skip 29 February."""
    STREET: ClassVar[YieldCalcType]
    """The remaining coupons and the redemption discounted at ``y`` compounded per coupon period (number 4).

    The first payment is a fraction of a period away. Needs a payment frequency of one year or of 1 to 12
    months; others raise ``RuntimeError("Caught an unknown exception!")`` with the note ``"PayFreq is not
    supported for Yield Componding computations"``."""
    __members__: ClassVar[dict[str, YieldCalcType]]
    """The named members by name."""

class DiscountingType(_Enum):
    """SIMPLE is annual compounding, df = (1 + r) ** -t; CONTINUOUS is df = exp(-r * t).

    Set on a curve; it decides how the curve turns rates into discount factors and back.
    """

    CONTINUOUS: ClassVar[DiscountingType]
    """``df = exp(-r * t)`` (number 1)."""
    SIMPLE: ClassVar[DiscountingType]
    """Annual compounding, ``df = (1 + r) ** -t`` (number 0)."""
    __members__: ClassVar[dict[str, DiscountingType]]
    """The named members by name."""

class NSSBondCurve(YieldCurve, _Saved):
    """Nelson-Siegel-Svensson curve fitted to its instruments' prices by weighted least squares.

    The fit runs on the first :meth:`~YieldCurve._get_df` or :meth:`~YieldCurve._get_spot_rate`, with a copy
    of that context whose market date is the curve date. It prices each instrument per unit of face at the
    curve date (a bill's price, a bond's dirty price) and minimises the sum of
    ``(weight * (price - model value of its flows)) ** 2`` over the six parameters by Levenberg-Marquardt,
    with at most ``ctx.calibration_config.max_iter`` cost-function evaluations. Only a stop on the relative
    reduction of the cost counts as a fit; any other raises ``RuntimeError("Calibration failed!")``, whose
    note gives the optimiser's status and reason, and leaves the curve uncalibrated (the next question
    fits again). At least six instruments are needed.

    Times are year fractions from the curve date under the ``dcm`` each question gives. For a date before
    the curve date, ``_get_df`` raises ``RuntimeError("Caught an unknown exception!")`` with the note
    ``"Cannot compute spot rate for a date in the past"``, and ``_get_spot_rate`` raises ``RuntimeError``
    with that message.

    Parameters
    ----------
    name : str
        The curve's name (shown by ``repr``; shocked copies append to it).
    curve_date : datetime.date
        The curve's time origin.
    model : NielsonSiegelSvenssonModel
        The starting point of the fit (copied).
    instruments : Sequence[DebtInstrument]
        Bills and bonds, shared and kept in the order given.
    weights : Sequence[float]
        One weight per instrument, in the same order; extra weights are ignored.
    discounting_type : DiscountingType
        How the model's spot rates become discount factors.

    Raises
    ------
    ValueError
        ``"NSSBondCurve needs one weight per instrument: <n> weights for <m> instruments"`` for fewer
        weights than instruments; ``"Curve <name> cannot be built on an empty instrument"`` for ``None``
        among the instruments.

    Examples
    --------
    Seven bonds and the bill of the examples, fitted with unit weights:

    >>> terms = [(dt.date(2024, 1, 15), dt.date(2026, 1, 15), 0.0425, 0.046),
    ...          (dt.date(2024, 2, 15), dt.date(2027, 2, 15), 0.04125, 0.0445),
    ...          (dt.date(2024, 2, 15), dt.date(2029, 2, 15), 0.04, 0.0425),
    ...          (dt.date(2024, 1, 15), dt.date(2031, 1, 15), 0.04, 0.0427),
    ...          (dt.date(2024, 2, 15), dt.date(2044, 2, 15), 0.045, 0.0452),
    ...          (dt.date(2023, 8, 15), dt.date(2053, 8, 15), 0.04125, 0.044)]
    >>> bonds = [rates.Bond("Treasury", "USD", dated, dated, maturity, date.BDC.FOLLOWING,
    ...                     date.DCM.ACT_365F, "US", quote, coupon, rates.QuoteType.RATE, 1.0,
    ...                     date.Tenor("2D"), date.Tenor("6M"), rates.YieldCalcType.STREET)
    ...          for dated, maturity, coupon, quote in terms]
    >>> start = rates.NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
    >>> nss = rates.NSSBondCurve("UST-NSS", dt.date(2024, 3, 1), start, [bill, bond] + bonds,
    ...                          [1.0] * 8, rates.DiscountingType.CONTINUOUS)
    >>> round(nss._get_spot_rate(ctx, dt.date(2034, 3, 1), date.DCM.ACT_365F), 10)
    0.0417600731
    >>> round(nss._get_df(ctx, dt.date(2034, 3, 1), date.DCM.ACT_365F), 10)
    0.6584744538
    >>> nss
    NSSBondCurve('UST-NSS', 2024-03-01, 8 instruments, calibrated)

    Two instruments are too few for six parameters:

    >>> few = rates.NSSBondCurve("FEW", dt.date(2024, 3, 1), start, [bill, bond], [1.0, 1.0],
    ...                          rates.DiscountingType.CONTINUOUS)
    >>> few._get_df(ctx, dt.date(2034, 3, 1), date.DCM.ACT_365F)
    Traceback (most recent call last):
    ...
    RuntimeError: Calibration failed!
    The fit of curve FEW ended with optimiser status 0: it refused its inputs: fewer instruments than the six parameters, or an evaluation budget (max_iter) of 0 or less
    """

    def __init__(
        self,
        name: str,
        curve_date: datetime.date,
        model: NielsonSiegelSvenssonModel,
        instruments: Sequence[DebtInstrument],
        weights: Sequence[float],
        discounting_type: DiscountingType,
        /,
    ) -> None: ...

    def _get_model(self) -> NielsonSiegelSvenssonModel:
        """A copy of the parameters: the fitted ones once calibrated, the starting ones before.

        Does not calibrate. After :meth:`~YieldCurve._set_quotes` the starting ones are
        ``(0, 0, 0, 0, 1, 1)``.

        Examples
        --------
        >>> start = rates.NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
        >>> rates.NSSBondCurve("N", dt.date(2024, 3, 1), start, [bill, bond], [1.0, 1.0],
        ...                    rates.DiscountingType.CONTINUOUS)._get_model()
        NielsonSiegelSvenssonModel(0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
        """

class ZeroCurve(YieldCurve, _Saved):
    """Curve bootstrapped from its instruments, interpolating discount factors in calendar days.

    The curve starts with the pillar ``curve_date -> 1.0``. On the first :meth:`~YieldCurve._get_df` or
    :meth:`~YieldCurve._get_spot_rate` it bootstraps once with that context, instrument by instrument in
    maturity order: each instrument's flows per unit of face must sum to its price (a bill's price, a
    bond's dirty price); flows between known pillars are interpolated, and the maturity pillar is solved
    for: directly, or by Newton-Raphson when flows lie between the last pillar and the maturity (they are
    interpolated towards the trial maturity pillar, and kept as pillars). A failed solve
    raises ``RuntimeError("Caught an unknown exception!")`` with the note ``"Solver did not converge after
    1000000.000000 iterations"``.

    Discount factors between pillars are interpolated linearly in calendar days, on discount factors
    (LINEAR) or on their logarithms (LOGLINEAR); any other date (after the last pillar, and also before
    the first) extends the line through the last two pillars. Every answer is stored as a new pillar, so a
    later answer can differ in its last bits according to the questions asked before: round figures you
    compare. With fewer than two pillars there is no line to extend: ``RuntimeError("Zero curve <name>
    needs two pillars to extrapolate from")``. A spot rate under an unnamed discounting type raises
    ``RuntimeError("Discounting Type: <number> is not supported")``.

    Parameters
    ----------
    name : str
        The curve's name (shown by ``repr``; shocked copies append to it).
    curve_date : datetime.date
        The curve's time origin, where the discount factor is 1.
    instruments : Sequence[DebtInstrument]
        Bills and bonds, shared, not copied; the curve keeps them in maturity order (in a list of its own:
        the caller's keeps its order; equal maturities keep the order given).
    discounting_type : DiscountingType
        How spot rates are read from discount factors.
    interpolation_type : InterpolationType
        LINEAR or LOGLINEAR; also used to extrapolate.
    extrapolation_type : InterpolationType
        Kept, but not used: extrapolation follows ``interpolation_type``.

    Raises
    ------
    ValueError
        ``"Curve <name> cannot be built on an empty instrument"`` for ``None`` among the instruments.

    Examples
    --------
    >>> zero = rates.ZeroCurve("UST", dt.date(2024, 3, 1), [bill, bond],
    ...                        rates.DiscountingType.CONTINUOUS, rates.InterpolationType.LOGLINEAR,
    ...                        rates.InterpolationType.LOGLINEAR)
    >>> zero
    ZeroCurve('UST', 2024-03-01, 2 instruments, not calibrated)
    >>> round(zero._get_df(ctx, dt.date(2029, 3, 1), date.DCM.ACT_365F), 10)
    0.8099169972
    >>> round(zero._get_spot_rate(ctx, dt.date(2029, 3, 1), date.DCM.ACT_365F), 10)
    0.0421416105
    >>> zero
    ZeroCurve('UST', 2024-03-01, 2 instruments, calibrated)

    The curve reprices its own instruments: their z-spread over it is nil.

    >>> abs(bond._z_spread(ctx, zero)) < 1e-9
    True
    """

    def __init__(
        self,
        name: str,
        curve_date: datetime.date,
        instruments: Sequence[DebtInstrument],
        discounting_type: DiscountingType,
        interpolation_type: InterpolationType,
        extrapolation_type: InterpolationType,
        /,
    ) -> None: ...

class RiskYieldCurveSet(_Saved):
    """A base curve and its parallel-shocked copies, cached by shock.

    The risk measures of :class:`Bill` and :class:`Bond` take a set and value the instrument over its
    curves shocked by one basis point up and down. Each measure works on a copy of the set: it uses the
    shocked curves the set already holds, but those it has to build are not kept in the caller's set, so
    each call builds and calibrates them again. Ask the set for them once (``_get_parallel_curve(0.0001,
    ctx)`` and ``_get_parallel_curve(-0.0001, ctx)``) to have every later measure reuse them.

    Parameters
    ----------
    base_curve : YieldCurve
        A :class:`ZeroCurve` or :class:`NSSBondCurve`, shared (not copied).

    Raises
    ------
    ValueError
        ``"A risk curve set needs a base curve"`` for ``None``.

    Examples
    --------
    >>> shocks = rates.RiskYieldCurveSet(curve)
    >>> shocks._get_parallel_curve(0.0001, ctx)
    ZeroCurve('USTUP0.000100', 2024-03-01, 2 instruments, not calibrated)
    >>> shocks._get_parallel_curve(-0.0001, ctx)
    ZeroCurve('USTDN-0.000100', 2024-03-01, 2 instruments, not calibrated)
    >>> shocks._get_parallel_curve(0.0, ctx) is curve
    True
    >>> round(bond._dv01(shocks, ctx), 10)
    0.0007972112
    """

    def __init__(self, base_curve: YieldCurve, /) -> None: ...

    def _get_parallel_curve(self, shock: float, ctx: EvaluationContext, /) -> YieldCurve:
        """The curve re-quoted at each instrument's rate plus shock; the base curve itself for 0.0.

        For another shock, the curve cached under that exact value, or a new one: a deep copy of the base
        curve (new instruments, uncalibrated) named after the base with ``UP`` or ``DN`` and the shock to
        six decimals, each instrument re-quoted as ``RATE`` at the base instrument's rate (a bill's discount
        rate, a bond's yield, found with ``ctx``) plus the shock. It calibrates on its own first use.

        Parameters
        ----------
        shock : float
            The parallel shift as a decimal fraction (``0.0001`` is one basis point up).
        ctx : EvaluationContext
            Used to find the base instruments' rates.

        Returns
        -------
        YieldCurve
            A curve of the base curve's class.

        Raises
        ------
        ValueError
            ``"A parallel shock must be a number, not NaN"``.
        RuntimeError
            When a base instrument's rate cannot be found (its quote type or calendar).
        """

class InterpolationType(_Enum):
    """How a :class:`ZeroCurve` draws discount factors between (and beyond) its pillars."""

    LINEAR: ClassVar[InterpolationType]
    """Linear in calendar days on discount factors (number 0)."""
    LOGLINEAR: ClassVar[InterpolationType]
    """Linear in calendar days on the logarithms of discount factors (number 1).

    A constant forward rate between pillars."""
    __members__: ClassVar[dict[str, InterpolationType]]
    """The named members by name."""

RATE: QuoteType
"""Same as ``QuoteType.RATE``."""
SPREAD: QuoteType
"""Same as ``QuoteType.SPREAD``."""
PRICE: QuoteType
"""Same as ``QuoteType.PRICE``."""
CLEAN_PRICE: QuoteType
"""Same as ``QuoteType.CLEAN_PRICE``."""
DIRTY_PRICE: QuoteType
"""Same as ``QuoteType.DIRTY_PRICE``."""
CURRENT_YIELD: YieldCalcType
"""Same as ``YieldCalcType.CURRENT_YIELD``."""
SIMPLE_YIELD: YieldCalcType
"""Same as ``YieldCalcType.SIMPLE_YIELD``."""
STREET: YieldCalcType
"""Same as ``YieldCalcType.STREET``."""
CONTINUOUS: DiscountingType
"""Same as ``DiscountingType.CONTINUOUS``."""
SIMPLE: DiscountingType
"""Same as ``DiscountingType.SIMPLE``."""
LINEAR: InterpolationType
"""Same as ``InterpolationType.LINEAR``."""
LOGLINEAR: InterpolationType
"""Same as ``InterpolationType.LOGLINEAR``."""

class DebtInstrument:
    """Base of Bill and Bond; not built directly. Quotes and prices are per unit of face.

    The notional (money per unit of face, finite and not 0) scales only the results stated in money. The
    settlement date is cached by market date alone, and so are a bond's schedule and flows: a context
    with the same market date and other calendars gets the cached answers. Building the class itself
    raises ``TypeError``, and so does pickling an object that is only a ``DebtInstrument``.
    """

    @property
    def issuer(self) -> str:
        """The issuer's name."""

    @property
    def ccy(self) -> str:
        """The currency code."""

    @property
    def issue_date(self) -> datetime.date:
        """The issue date."""

    @property
    def maturity_date(self) -> datetime.date:
        """The maturity date, unadjusted (the final payment is adjusted by ``bdc``)."""

    @property
    def bdc(self) -> BDC:
        """The business-day convention of payment and settlement dates."""

    @property
    def dcm(self) -> DCM:
        """The day-count method of accruals, year fractions and (for a bill) the discount term."""

    @property
    def cal(self) -> str:
        """Name of the calendar in the evaluation context."""

    @property
    def quote(self) -> float:
        """The quote, per unit of face or as a decimal fraction as :attr:`quote_type` says."""

    @property
    def quote_type(self) -> QuoteType:
        """What :attr:`quote` is."""

    @property
    def settlement_date(self) -> Tenor:
        """The settlement lag; the date itself comes from _get_settlement_date."""

    def _schedule(self, ctx: EvaluationContext, /) -> list[tuple[datetime.date, datetime.date, int, float, datetime.date]]:
        """Remaining periods: (accrual start, accrual end, days, year fraction, payment date).

        A bill has one row, from its reference date (the later of settlement and issue date) to maturity,
        paid on the maturity date adjusted by ``bdc``. A bond's rows are its coupon periods: key dates step
        by the payment frequency from the dated date (each measured from the dated date, unadjusted), with
        a short last period ending at maturity; payment dates are adjusted by ``bdc``. Only the periods
        ending after settlement remain, the one containing settlement starting at settlement. When
        settlement is on or before the dated date the full schedule is returned, its year fractions
        rounded to single precision.

        Parameters
        ----------
        ctx : EvaluationContext
            Gives the settlement date and the calendar.

        Returns
        -------
        list[tuple[datetime.date, datetime.date, int, float, datetime.date]]
            One tuple per period; days are calendar days, year fractions under the instrument's ``dcm``.

        Raises
        ------
        RuntimeError
            ``"Caught an unknown exception!"`` with the note ``"Settlement Date is past Maturity"`` once
            settlement passes maturity; the same with the calendar note for a missing calendar.
        ValueError
            ``"Schedule frequency <tenor> does not move dates forward"`` for a bond whose payment
            frequency is not positive.

        Examples
        --------
        >>> bill._schedule(ctx)
        [(datetime.date(2024, 3, 4), datetime.date(2024, 8, 29), 178, 0.49444444444444446, datetime.date(2024, 8, 29))]
        >>> for period in bond._schedule(ctx)[:2]:
        ...     print(period)
        (datetime.date(2024, 3, 4), datetime.date(2024, 8, 15), 164, 0.44931506849315067, datetime.date(2024, 8, 15))
        (datetime.date(2024, 8, 15), datetime.date(2025, 2, 15), 184, 0.5041095890410959, datetime.date(2025, 2, 17))
        """

    def _flows(self, ctx: EvaluationContext, /) -> list[tuple[datetime.date, float, float]]:
        """Remaining cash flows: (payment date, year fraction, amount including notional).

        A bill pays the notional at maturity; its year fraction runs from its reference date (the later
        of settlement and issue date). A bond pays one coupon per remaining period (``coupon_rate`` times
        the period's year fraction), the first also paying back the accrued interest bought at
        settlement and the last also the face; its year fractions run from settlement. Amounts are money:
        per-unit amounts times the notional.

        Parameters
        ----------
        ctx : EvaluationContext
            Gives the settlement date and the calendar.

        Returns
        -------
        list[tuple[datetime.date, float, float]]
            ``(payment date, years under dcm, amount in money)``, in payment-date order.

        Raises
        ------
        ValueError
            ``"The notional of an instrument must be finite and not 0, not <notional>"``.
        RuntimeError
            As :meth:`_schedule`.

        Examples
        --------
        >>> bill._flows(ctx)
        [(datetime.date(2024, 8, 29), 0.49444444444444446, 1.0)]
        >>> flows = bond._flows(ctx)
        >>> len(flows)
        20
        >>> flows[0]
        (datetime.date(2024, 8, 15), 0.44931506849315067, 0.019945205479452055)
        >>> flows[-1]
        (datetime.date(2034, 2, 15), 9.95890410958904, 1.0201643835616439)
        """

    def _get_settlement_date(self, ctx: EvaluationContext, /) -> datetime.date:
        """Market date plus the settlement lag, adjusted by the instrument's convention and calendar.

        The lag counts calendar days (see :func:`~vandrel.date.add_tenor`). Cached by market date: another
        context with the same market date gets the cached date even if its calendar differs.

        Raises
        ------
        RuntimeError
            ``"Caught an unknown exception!"`` with the note ``"Could not find calendar <name> in calendar
            map"`` when the context lacks the instrument's calendar.

        Examples
        --------
        >>> bill._get_settlement_date(ctx)
        datetime.date(2024, 3, 4)
        """

    def _set_quote(self, quote: float, quote_type: QuoteType, /) -> None:
        """Replace the quote and its type; caches (settlement, schedules, flows) are kept.

        A calibrated curve holding the instrument keeps its calibration: re-quote curves through
        :meth:`YieldCurve._set_quotes`, which also resets it.
        """

class Bill(DebtInstrument, _Saved):
    """Discount bill quoted by RATE (discount rate) or PRICE.

    The bill pays its face at maturity. Its term ``tau`` is the year fraction under ``dcm`` from its
    reference date (the later of settlement and issue date) to maturity; price ``P`` and discount rate
    ``d`` are related by ``P = 1 - d * tau``. The terms are not checked when the bill is built: a bad one
    fails the first calculation that needs it.

    Parameters
    ----------
    issuer : str
        The issuer's name.
    currency : str
        The currency code.
    issue_date : datetime.date
        The issue date.
    maturity_date : datetime.date
        The maturity date, unadjusted.
    bdc : BDC
        Adjusts the settlement and payment dates.
    dcm : DCM
        Counts the term.
    calendar : str
        The name of its calendar in the evaluation context.
    quote : float
        A discount rate (decimal fraction) or a price per unit of face.
    quote_type : QuoteType
        ``RATE`` or ``PRICE``.
    notional : float
        Money per unit of face: scales ``_flows``, ``_dv01`` and ``_effective_convexity``; must be finite
        and not 0 for those and for curves built on the bill.
    settlement_lag : Tenor
        Settlement after the market date, in calendar units (e.g. ``Tenor("2D")``).

    Examples
    --------
    >>> bill
    Bill('Treasury', 'USD', 2024-08-29, RATE 0.0515, notional 1)
    >>> bill._price(ctx), bill._discount_rate(ctx), round(bill._yield(ctx), 10)
    (0.9745361111111112, 0.0515, 0.0526915633)
    """

    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: datetime.date,
        maturity_date: datetime.date,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        quote: float,
        quote_type: QuoteType,
        notional: float,
        settlement_lag: Tenor,
        /,
    ) -> None: ...

    def _price(self, ctx: EvaluationContext, /) -> float:
        """Price per unit of face.

        ``1 - quote * tau`` for a ``RATE`` quote, the quote itself for ``PRICE``.

        Raises
        ------
        RuntimeError
            ``"Caught an unknown exception!"`` with a note: ``"Quote Type: <number>not supported for Bills"``
            for another quote type, ``"Settlement Date is past Maturity"`` once the bill has matured, or the
            missing calendar.

        Examples
        --------
        >>> bill._price(ctx)
        0.9745361111111112
        """

    def _discount_rate(self, ctx: EvaluationContext, /) -> float:
        """Discount rate as a decimal fraction.

        The quote itself for ``RATE``, ``(1 - price) / tau`` for ``PRICE``. Raises as :meth:`_price`.

        Examples
        --------
        >>> priced = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
        ...                     date.BDC.FOLLOWING, date.DCM.ACT_360, "US", 0.975,
        ...                     rates.QuoteType.PRICE, 1.0, date.Tenor("2D"))
        >>> round(priced._discount_rate(ctx), 10)
        0.0505617978
        """

    def _yield(self, ctx: EvaluationContext, /) -> float:
        """Bond-equivalent yield as a decimal fraction.

        With ``t`` the actual days from the market date to maturity over the days of the year that follows
        the market date: ``(1 - P) / (P * t)`` when the term ``tau`` is at most half a year, otherwise the
        root of the semi-annual quadratic. Raises as :meth:`_price`.

        Examples
        --------
        >>> round(bill._yield(ctx), 10)
        0.0526915633
        """

    def _z_spread(self, ctx: EvaluationContext, curve: YieldCurve, /) -> float:
        """Spread added to the curve's discount factors that reprices the bill to its price.

        The ``s`` for which ``(df + s) * 1`` equals the price per unit of face, ``df`` the curve's discount
        factor at the payment date. It is a shift of discount factors, not of rates: not in rate units.
        Found by Newton-Raphson from 0.05 to within 1e-9 of the price.

        Parameters
        ----------
        ctx : EvaluationContext
            The valuation context (also calibrates the curve on its first use).
        curve : YieldCurve
            The curve to discount with.

        Returns
        -------
        float
            The spread, per unit of discount factor.

        Raises
        ------
        ValueError
            ``"Cannot price flows over an empty curve"`` for ``None``.
        RuntimeError
            ``"Caught an unknown exception!"`` with the note ``"Solver did not converge after
            1000000.000000 iterations"``, and as :meth:`_price`.

        Examples
        --------
        >>> abs(bill._z_spread(ctx, curve)) < 1e-9
        True
        """

    def _duration(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Effective duration in years, from the curves shocked by one basis point.

        With ``s`` the z-spread over the base curve, ``V_up`` and ``V_dn`` the values per unit of face over
        the curves shocked by +1 bp and -1 bp (with ``s``) and ``P`` the price:
        ``(V_dn - V_up) / (P * 0.0002)``. Works on a copy of ``risk`` (see :class:`RiskYieldCurveSet`).

        Raises
        ------
        RuntimeError
            As :meth:`_z_spread`, and the calibration failures of the shocked curves.

        Examples
        --------
        >>> round(bill._duration(risk, ctx), 6)
        0.507364
        """

    def _convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Effective convexity per unit of face, from the curves shocked by one basis point.

        ``(V_dn - 2 * P + V_up) / (P * 2e-08)``, with the values of :meth:`_duration`. Raises as
        :meth:`_duration`.
        """

    def _dv01(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money value of one basis point, scaled by the notional.

        ``notional * P * duration * 0.0001``: what the position loses when the curve rises by one basis
        point. Raises as :meth:`_duration`, and ``ValueError`` for a notional that is not finite or is 0.

        Examples
        --------
        >>> round(bill._dv01(risk, ctx), 10)
        4.94444e-05
        """

    def _effective_convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money convexity: ``notional * P * convexity * 1e-08``. Raises as :meth:`_dv01`."""

class Bond(DebtInstrument, _Saved):
    """Fixed-coupon bond quoted by RATE (yield), CLEAN_PRICE or DIRTY_PRICE.

    Coupons accrue from the dated date at ``coupon_rate`` over periods of ``pay_freq``; the dirty price is
    the clean price plus the accrued interest, both per unit of face. Yields convert to prices by the
    bond's :class:`YieldCalcType`. The full schedule and the yearly payment count are cached for the life
    of the object (the calendar of the first context decides); the remaining schedule and the flows are
    cached by market date. The terms are not checked when the bond is built: a bad one fails the first
    calculation that needs it.

    Parameters
    ----------
    issuer : str
        The issuer's name.
    currency : str
        The currency code.
    issue_date : datetime.date
        The issue date.
    dated_date : datetime.date
        Start of the first coupon period; interest accrues from it.
    maturity_date : datetime.date
        The maturity date, unadjusted.
    bdc : BDC
        Adjusts settlement and payment dates.
    dcm : DCM
        Counts accrual periods and year fractions.
    calendar : str
        The name of its calendar in the evaluation context.
    quote : float
        A yield (decimal fraction) or a price per unit of face.
    coupon_rate : float
        Yearly coupon as a decimal fraction.
    quote_type : QuoteType
        ``RATE``, ``CLEAN_PRICE`` or ``DIRTY_PRICE``.
    notional : float
        Money per unit of face: scales ``_flows``, ``_accrued_interests``, ``_dv01`` and
        ``_effective_convexity``; must be finite and not 0 for those and for curves built on the bond.
    settlement_lag : Tenor
        Settlement after the market date, in calendar units.
    pay_freq : Tenor
        The coupon period, e.g. ``Tenor("6M")``.
    yield_type : YieldCalcType
        How yields and prices convert.

    Examples
    --------
    >>> bond
    Bond('Treasury', 'USD', 4.0%, 2034-02-15, CLEAN_PRICE 0.9823, notional 1)
    >>> bond._clean_price(ctx), bond._accrued_interests(ctx), bond._dirty_price(ctx)
    (0.9823, 0.0019726027397260273, 0.9842726027397259)
    >>> round(bond._yield(ctx), 10)
    0.0422014405

    Bonds, like every object of the module, pickle and copy with everything they have cached:

    >>> import pickle
    >>> pickle.loads(pickle.dumps(bond))._clean_price(ctx)
    0.9823
    """

    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: datetime.date,
        dated_date: datetime.date,
        maturity_date: datetime.date,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        quote: float,
        coupon_rate: float,
        quote_type: QuoteType,
        notional: float,
        settlement_lag: Tenor,
        pay_freq: Tenor,
        yield_type: YieldCalcType,
        /,
    ) -> None: ...

    @property
    def dated_date(self) -> datetime.date:
        """Start of the first coupon period."""

    @property
    def coupon_rate(self) -> float:
        """Yearly coupon as a decimal fraction."""

    @property
    def pay_freq(self) -> Tenor:
        """The coupon period."""

    @property
    def yield_type(self) -> YieldCalcType:
        """How yields and prices convert."""

    def _accrued_interests(self, ctx: EvaluationContext, /) -> float:
        """Accrued interest at settlement, scaled by the notional.

        ``notional * coupon_rate * year_frac(last key date on or before settlement, settlement, dcm)``; 0
        while settlement precedes the dated date.

        Raises
        ------
        ValueError
            For a notional that is not finite or is 0, and ``"Schedule frequency <tenor> does not move dates
            forward"`` for a payment frequency that is not positive.
        RuntimeError
            ``"Caught an unknown exception!"`` with the calendar note for a missing calendar.

        Examples
        --------
        >>> bond._accrued_interests(ctx)
        0.0019726027397260273
        """

    def _dirty_price(self, ctx: EvaluationContext, /) -> float:
        """Dirty price per unit of face.

        The quote for ``DIRTY_PRICE``; the quote plus the accrued interest per unit of face for
        ``CLEAN_PRICE``; the price of the quoted yield under :attr:`yield_type` for ``RATE``.

        Raises
        ------
        RuntimeError
            ``"Caught an unknown exception!"`` with a note: ``"Quote Type: <number>not supported for Bonds"``,
            ``"Yield Calculation: <number> is not supported"``, ``"PayFreq is not supported for Yield
            Componding computations"``, ``"Settlement Date is past Maturity"``, or the missing calendar.

        Examples
        --------
        >>> bond._dirty_price(ctx)
        0.9842726027397259
        """

    def _clean_price(self, ctx: EvaluationContext, /) -> float:
        """Clean price per unit of face: the quote for ``CLEAN_PRICE``, else the dirty price less accrued.

        Raises as :meth:`_dirty_price`.

        Examples
        --------
        >>> bond._clean_price(ctx)
        0.9823
        """

    def _yield(self, ctx: EvaluationContext, /) -> float:
        """Yield as a decimal fraction under :attr:`yield_type`.

        The quote for ``RATE``; otherwise the yield whose price is the dirty price, found by Newton-Raphson
        from 0.05 to within 1e-9 of the price and remembered while the quote and market date stay.

        Raises
        ------
        RuntimeError
            As :meth:`_dirty_price`, and ``"Caught an unknown exception!"`` with the note ``"Solver did not
            converge after 1000000.000000 iterations"``.

        Examples
        --------
        >>> round(bond._yield(ctx), 10)
        0.0422014405
        """

    def _z_spread(self, ctx: EvaluationContext, curve: YieldCurve, /) -> float:
        """Spread added to the curve's discount factors that reprices the bond to its dirty price.

        The ``s`` for which the sum of ``(df + s) * amount`` over the bond's flows per unit of face equals
        the dirty price, ``df`` the curve's discount factor at each payment date. A shift of discount
        factors, not of rates. Found by Newton-Raphson from 0.05 to within 1e-9.

        Parameters
        ----------
        ctx : EvaluationContext
            The valuation context (also calibrates the curve on its first use).
        curve : YieldCurve
            The curve to discount with.

        Returns
        -------
        float
            The spread, per unit of discount factor.

        Raises
        ------
        ValueError
            ``"Cannot price flows over an empty curve"`` for ``None``; the notional check.
        RuntimeError
            As :meth:`_yield`, and the curve's calibration failures.

        Examples
        --------
        >>> dearer = rates.Bond("Treasury", "USD", dt.date(2024, 2, 15), dt.date(2024, 2, 15),
        ...                     dt.date(2034, 2, 15), date.BDC.FOLLOWING, date.DCM.ACT_365F, "US", 0.99,
        ...                     0.04, rates.QuoteType.CLEAN_PRICE, 1.0, date.Tenor("2D"),
        ...                     date.Tenor("6M"), rates.YieldCalcType.STREET)
        >>> round(dearer._z_spread(ctx, curve), 10)
        0.0054987087
        """

    def _duration(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Effective duration in years, from the curves shocked by one basis point.

        With ``s`` the z-spread over the base curve, ``V_up`` and ``V_dn`` the dirty values per unit of face
        over the curves shocked by +1 bp and -1 bp (with ``s``) and ``P`` the clean price:
        ``(V_dn - V_up) / (P * 0.0002)``. Works on a copy of ``risk`` (see :class:`RiskYieldCurveSet`).

        Raises
        ------
        RuntimeError
            As :meth:`_z_spread`, and the calibration failures of the shocked curves.

        Examples
        --------
        >>> round(bond._duration(risk, ctx), 6)
        8.115761
        """

    def _convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Effective convexity per unit of face, from the curves shocked by one basis point.

        ``(V_dn - a - 2 * P + V_up - a) / (P * 2e-08)``, with the values of :meth:`_duration` and ``a`` the
        accrued interest per unit of face. Raises as :meth:`_duration`.

        Examples
        --------
        >>> round(bond._convexity(risk, ctx), 6)
        38.915988
        """

    def _dv01(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money value of one basis point, scaled by the notional.

        ``notional * clean price * duration * 0.0001``: what the position loses when the curve rises by one
        basis point. Raises as :meth:`_duration`, and ``ValueError`` for a notional that is not finite or
        is 0.

        Examples
        --------
        >>> million = rates.Bond("Treasury", "USD", dt.date(2024, 2, 15), dt.date(2024, 2, 15),
        ...                      dt.date(2034, 2, 15), date.BDC.FOLLOWING, date.DCM.ACT_365F, "US",
        ...                      0.9823, 0.04, rates.QuoteType.CLEAN_PRICE, 1e6, date.Tenor("2D"),
        ...                      date.Tenor("6M"), rates.YieldCalcType.STREET)
        >>> round(million._dv01(risk, ctx), 2)
        797.21
        """

    def _effective_convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money convexity: ``notional * clean price * convexity * 1e-08``. Raises as :meth:`_dv01`."""

class DebtInstrumentRefdata(_Saved):
    """Static terms of a debt instrument, for callers: no valuation reads them.

    Every field is read-write. The records are carried by :class:`BondRefDataConfig` in the evaluation
    context.

    Parameters
    ----------
    issuer, currency : str
        Issuer's name and currency code (``currency`` is the ``ccy`` field).
    issue_date, maturity_date : datetime.date
        Issue and maturity dates.
    bdc : BDC
        Business-day convention.
    dcm : DCM
        Day-count method.
    calendar : str
        Name of a calendar in the evaluation context (not checked).
    settlement_lag : Tenor
        Settlement lag.
    id, id_type : str
        The identifier and its kind (e.g. ``"CUSIP"``, the nine-character identifier of US and
        Canadian securities of the Committee on Uniform Securities Identification Procedures).
    """

    issuer: str
    """The issuer's name."""
    ccy: str
    """The currency code."""
    issue_date: datetime.date
    """The issue date."""
    maturity_date: datetime.date
    """The maturity date."""
    bdc: BDC
    """The business-day convention."""
    dcm: DCM
    """The day-count method."""
    calendar: str
    """Name of a calendar in the evaluation context."""
    settlement_lag: Tenor
    """The settlement lag."""
    id: str
    """The identifier."""
    id_type: str
    """The kind of identifier."""
    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: datetime.date,
        maturity_date: datetime.date,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        settlement_lag: Tenor,
        id: str,
        id_type: str,
        /,
    ) -> None: ...

class BillRefData(DebtInstrumentRefdata, _Saved):
    """Reference data of a bill: the fields of :class:`DebtInstrumentRefdata`.

    Examples
    --------
    >>> rates.BillRefData("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
    ...                   date.BDC.FOLLOWING, date.DCM.ACT_360, "US", date.Tenor("1D"), "912797GL5",
    ...                   "CUSIP")
    BillRefData('912797GL5', 'Treasury', 'USD', 2024-02-29 to 2024-08-29)
    """

    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: datetime.date,
        maturity_date: datetime.date,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        settlement_lag: Tenor,
        id: str,
        id_type: str,
        /,
    ) -> None: ...

class BondRefData(DebtInstrumentRefdata, _Saved):
    """Reference data of a bond: the fields of :class:`DebtInstrumentRefdata` and the coupon terms.

    Parameters
    ----------
    issuer, currency, issue_date, maturity_date, bdc, dcm, calendar, settlement_lag, id, id_type
        As for :class:`DebtInstrumentRefdata`.
    dated_date : datetime.date
        Start of the first coupon period.
    coupon_rate : float
        Yearly coupon as a decimal fraction.
    pay_freq : Tenor
        The coupon period.
    yield_type : YieldCalcType
        How yields and prices convert.

    Examples
    --------
    >>> record = rates.BondRefData("Treasury", "USD", dt.date(2024, 2, 15), dt.date(2034, 2, 15),
    ...                            date.BDC.FOLLOWING, date.DCM.ACT_365F, "US", date.Tenor("1D"),
    ...                            "91282CJZ5", "CUSIP", dt.date(2024, 2, 15), 0.04,
    ...                            date.Tenor("6M"), rates.YieldCalcType.STREET)
    >>> record.coupon_rate = 0.0425
    >>> record
    BondRefData('91282CJZ5', 'Treasury', 'USD', 4.25%, 2024-02-15 to 2034-02-15)
    """

    dated_date: datetime.date
    """Start of the first coupon period."""
    coupon_rate: float
    """Yearly coupon as a decimal fraction."""
    pay_freq: Tenor
    """The coupon period."""
    yield_type: YieldCalcType
    """How yields and prices convert."""
    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: datetime.date,
        maturity_date: datetime.date,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        settlement_lag: Tenor,
        id: str,
        id_type: str,
        dated_date: datetime.date,
        coupon_rate: float,
        pay_freq: Tenor,
        yield_type: YieldCalcType,
        /,
    ) -> None: ...

class BondRefDataConfig(_Saved):
    """Reference-data records of bills and bonds by key, as the evaluation context carries them.

    The records are copied in. Keys are the caller's own; they need not match the records' ids.

    Parameters
    ----------
    bills_refdata : dict[str, BillRefData]
        Bill records by key.
    bonds_refdata : dict[str, BondRefData]
        Bond records by key.

    Examples
    --------
    >>> record = rates.BillRefData("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29),
    ...                            date.BDC.FOLLOWING, date.DCM.ACT_360, "US", date.Tenor("1D"),
    ...                            "912797GL5", "CUSIP")
    >>> refdata = rates.BondRefDataConfig({"912797GL5": record}, {})
    >>> refdata
    BondRefDataConfig(1 bills, 0 bonds)
    >>> refdata.bills_refdata["912797GL5"].maturity_date
    datetime.date(2024, 8, 29)
    """

    def __init__(self, bills_refdata: dict[str, BillRefData], bonds_refdata: dict[str, BondRefData], /) -> None: ...

    @property
    def bills_refdata(self) -> dict[str, BillRefData]:
        """A new dict on every access, ordered by key; its records are views of the config's own."""

    @property
    def bonds_refdata(self) -> dict[str, BondRefData]:
        """A new dict on every access, ordered by key; its records are views of the config's own."""
