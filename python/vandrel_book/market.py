"""Curves from the market, built once by the library and reduced to arrays.

The bootstrapped zero curve with its parallel shocks (and, if asked, its key-rate rebuilds), and a
fitted Nelson-Siegel-Svensson curve, reduced to arrays (:class:`MarketData`) that the batch engine
values against and that travel to the workers once per run."""

from __future__ import annotations

import bisect
import dataclasses
import datetime as dt
import math
from collections.abc import Iterable, Mapping, Sequence
from typing import TYPE_CHECKING, Any

import numpy as np

from vandrel import core, rates
from vandrel import date as vd

from . import _engine
from ._words import counted
from .calendars import holiday_calendars
from .instruments import Instrument, make_instrument
from .key_rates import (BY_INSTRUMENT, KEY_RATE_TENORS, SHOCK, key_rate_tenors, key_rate_weights, maturity_labels,
                        money_columns, tenor_years, unit_columns)
from .schema import Book, Market, echo

if TYPE_CHECKING:
    from .scenarios import Scenarios

ZERO_CURVE = "ZERO"
NSS_CURVE = "NSS"
DISCOUNTING = rates.DiscountingType.CONTINUOUS
INTERPOLATION = rates.InterpolationType.LOGLINEAR
SPOT_DAY_COUNT = vd.DCM.ACT_365F
# The parallel shocks of duration and convexity, up then down: the engine's rows after the zero curve.
RISK_SHOCKS = (0.0001, -0.0001)
# Where the Nelson-Siegel-Svensson fit starts from: level and slope from the market, curvatures 0,
# and these pairs of decay times in years. The fit accepts only a relative-reduction stop, so some
# starts fail or stop early; the best fit that succeeds is kept.
NSS_DECAYS = ((1.0, 5.0), (0.5, 3.0), (2.0, 10.0), (3.0, 15.0), (1.0, 8.0))
CALIBRATION = core.CalibrationConfig(10000, 1e-6)
_EPOCH = dt.date(1970, 1, 1)
NSS_PRICE_ERROR_LIMIT = 0.01
"""The largest root-mean-square price error per unit of face of an NSS fit the job uses.

That is 1 per 100 of face. Missing prices by more, it misses yields by tens of basis points, the
size of the spreads it is there to show; a fit on a sound market misses them by about a tenth of
that. A fit with a decay time that is not positive is not used either: its discount factors grow
without bound."""

def unit_price(instrument: Instrument, ctx: core.EvaluationContext) -> float:
    """What a curve reprices: a bill's price, a bond's dirty price, per unit of face."""
    return instrument._price(ctx) if isinstance(instrument, rates.Bill) else instrument._dirty_price(ctx)


def nss_model_price(instrument: Instrument, model: rates.NielsonSiegelSvenssonModel,
                    ctx: core.EvaluationContext) -> float:
    """The price the fitted model gives an instrument of unit face, exactly as the fit measures it.

    Each remaining flow is discounted at its year fraction from settlement."""
    return sum(model._df(year_fraction, DISCOUNTING) * amount for _, year_fraction, amount in instrument._flows(ctx))


def years_needed(market: Market, book: Book, market_date: dt.date) -> tuple[int, int]:
    """First and last calendar years any schedule or settlement of the run can touch.

    From the earliest issue or dated date to a year past the last maturity (adjustments can cross
    a year)."""
    tables = (market.instruments, book.instruments)
    first = min([market_date.year] + [table[column].min().year for table in tables if len(table)
                                      for column in ("issue_date", "dated_date")])
    last = max([market_date.year] + [table["maturity_date"].max().year for table in tables if len(table)])
    return first, last + 1


def evaluation_context(market: Market, book: Book, market_date: dt.date) -> core.EvaluationContext:
    """The context of the run, with every calendar the market and the book name over the years they need.

    The calendars hold the holidays from the year of the earliest issue or dated date to the year after
    the last maturity (:func:`years_needed`); the calibration settings are :data:`CALIBRATION`, the
    reference data empty.

    Parameters
    ----------
    market : Market
        The validated market.
    book : Book
        The validated book.
    market_date : datetime.date
        The valuation date.

    Returns
    -------
    vandrel.core.EvaluationContext
        The context every curve and valuation of the run uses.

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> MARKET = vb.example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1"], "instrument_id": ["T 4.000 02/15/34"], "face": [1e6]})
    >>> market, checked = vb.load_inputs(MARKET, book, dt.date(2024, 3, 28))
    >>> ctx = vb.evaluation_context(market, checked, dt.date(2024, 3, 28))
    >>> ctx.market_date, list(ctx.calendars), ctx.calibration_config
    (datetime.date(2024, 3, 28), ['US-GOVT'], CalibrationConfig(10000, 1e-06))
    """
    names = set(market.instruments["calendar"]) | set(book.instruments["calendar"])
    return context_with(names, *years_needed(market, book, market_date), market_date)


def context_with(calendars: Iterable[str], first_year: int, last_year: int, market_date: dt.date
                 ) -> core.EvaluationContext:
    """A context of the job's at the market date with these calendars over these years (see
    :func:`evaluation_context`)."""
    return core.EvaluationContext(market_date, holiday_calendars(calendars, first_year, last_year), CALIBRATION,
                                  rates.BondRefDataConfig({}, {}))


def _rate(instrument: Instrument, ctx: core.EvaluationContext) -> float:
    """The rate a curve re-quotes an instrument at: a bill's discount rate, a bond's yield."""
    return instrument._discount_rate(ctx) if isinstance(instrument, rates.Bill) else instrument._yield(ctx)


KeyRates = bool | str | Sequence[str]
"""What key rates to build.

False for none, True (or ``"tenors"``) for :data:`KEY_RATE_TENORS`, ``"instruments"`` for one per
curve instrument, or a sequence of tenors."""


def key_rate_keys(key_rates: KeyRates) -> tuple[str, ...] | None:
    """The tenors of ``key_rates`` (:data:`KeyRates`), checked.

    None for one per curve instrument; ValueError for anything else, and for False (no key
    rates)."""
    if key_rates is True or key_rates == "tenors":
        return KEY_RATE_TENORS
    if key_rates == BY_INSTRUMENT:
        return None
    if isinstance(key_rates, str) or not isinstance(key_rates, Sequence):
        raise ValueError(f"key rates are True, 'tenors', {BY_INSTRUMENT!r} or a list of tenors, not {key_rates!r}")
    return key_rate_tenors(key_rates)


class Rebuild:
    """Zero curves like the base one over new instruments of the market's terms, their rates moved.

    Each curve instrument is re-quoted as ``RATE`` at its own rate (a bill's discount rate, a bond's
    yield, found with ``ctx``) moved by a shift of its own: what the parallel shocks, key rates and
    scenarios move the curve by.

    Parameters
    ----------
    terms : Sequence[Mapping[str, Any]]
        The curve instruments' TERMS, as the rows of :attr:`Market.instruments
        <vandrel_book.schema.Market.instruments>`, in any order.
    ctx : vandrel.core.EvaluationContext
        The run's context.
    """

    def __init__(self, terms: Sequence[Mapping[str, Any]], ctx: core.EvaluationContext) -> None:
        self._terms = sorted(terms, key=lambda row: row["maturity_date"])
        self._ctx = ctx
        base = [make_instrument(row) for row in self._terms]
        self._rates = np.array([_rate(inst, ctx) for inst in base])
        self.maturities: list[dt.date] = [inst.maturity_date for inst in base]
        """The curve instruments' maturities, in maturity order: the order of a shift's values."""
        self.years = np.array([(maturity - ctx.market_date).days / 365 for maturity in self.maturities])
        """The curve instruments' times to maturity in years (ACT/365F from the market date)."""

    def moved(self, shift: np.ndarray) -> rates.ZeroCurve:
        """An uncalibrated zero curve, its instruments' rates moved by ``shift``.

        Decimal, one per curve instrument in maturity order; 0 keeps an instrument at its rate."""
        # New instruments for each curve: a copy of the calibrated base curve would copy every cache
        # its instruments hold, at a hundred times the cost.
        curve = _zero_curve([make_instrument(row) for row in self._terms], self._ctx)
        curve._set_quotes([(float(rate), rates.QuoteType.RATE) for rate in self._rates + shift])
        return curve


@dataclasses.dataclass(frozen=True)
class KeyRateCurves:
    """The zero curve rebuilt with the curve instruments' rates shifted by each key rate.

    Down (``down``) and up (``up``) by :data:`~vandrel_book.key_rates.SHOCK` at weight 1, ``labels``
    naming the key rates and ``weights`` their weight on each curve instrument.

    Made by :meth:`rebuild` (in :func:`build_curves` with key rates); see
    :mod:`vandrel_book.key_rates` for what the job makes of them.

    Parameters
    ----------
    labels : tuple[str, ...]
        The key rates' tenors, or each curve instrument's time to maturity
        (:func:`~vandrel_book.key_rates.maturity_labels`) in maturity order.
    weights : numpy.ndarray
        A row per key rate, a column per curve instrument in maturity order: the share of the shift
        its rate takes (:func:`~vandrel_book.key_rates.key_rate_weights`; the identity for key rates
        per curve instrument).
    down, up : tuple[vandrel.rates.ZeroCurve, ...]
        The rebuilt curves, key rate ``k``'s shift of -1 bp and +1 bp respectively.
    """

    labels: tuple[str, ...]
    weights: np.ndarray
    down: tuple[rates.ZeroCurve, ...]
    up: tuple[rates.ZeroCurve, ...]

    @staticmethod
    def rebuild(terms: Sequence[Mapping[str, Any]], ctx: core.EvaluationContext,
                tenors: Sequence[str] | None = KEY_RATE_TENORS) -> KeyRateCurves:
        """Uncalibrated zero curves like the base one, each over new instruments of these terms.

        The terms are the market's rows, in any order.

        Each curve instrument is re-quoted as ``RATE`` at its own rate (a bill's discount rate, a
        bond's yield, found with ``ctx``) plus or minus :data:`~vandrel_book.key_rates.SHOCK` times
        the key rate's weight at its maturity (its time to maturity in years, ACT/365F from the
        market date).

        Parameters
        ----------
        terms : Sequence[Mapping[str, Any]]
            The curve instruments' TERMS, as the rows of :attr:`Market.instruments
            <vandrel_book.schema.Market.instruments>`.
        ctx : vandrel.core.EvaluationContext
            The run's context.
        tenors : Sequence[str] or None, default KEY_RATE_TENORS
            The key rates' tenors; None for one key rate per curve instrument, its rate alone moved.

        Returns
        -------
        KeyRateCurves
            Two curves per key rate, calibrated on first use.
        """
        rebuild = Rebuild(terms, ctx)
        if tenors is None:
            labels = tuple(maturity_labels(rebuild.maturities, ctx.market_date))
            weights = np.eye(len(rebuild.maturities))
        else:
            labels = tuple(tenors)
            weights = key_rate_weights(rebuild.years, [tenor_years(tenor) for tenor in tenors])
        return KeyRateCurves(labels, weights, tuple(rebuild.moved(-SHOCK * row) for row in weights),
                             tuple(rebuild.moved(SHOCK * row) for row in weights))

    @property
    def unit_columns(self) -> list[str]:
        """``krd_<label>_unit`` per key rate, the per-unit columns of a valuation."""
        return unit_columns(self.labels)

    @property
    def money_columns(self) -> list[str]:
        """``krd_<label>_money`` per key rate, the columns of the risk table."""
        return money_columns(self.labels)


@dataclasses.dataclass(frozen=True)
class NssFit:
    """How the Nelson-Siegel-Svensson fit went.

    How many starts were tried and succeeded, the kept start and parameters (None when none
    succeeded), its root-mean-square price error per unit of face, and why the others failed.

    Parameters
    ----------
    starts : int
        Starting points tried.
    converged : int
        Fits that succeeded: converged, with positive decay times and an RMS price error of at most
        :data:`NSS_PRICE_ERROR_LIMIT`.
    start : tuple[float, ...] or None
        The starting point of the kept fit: ``(beta0, beta1, beta2, beta3, tau1, tau2)``.
    parameters : tuple[float, ...] or None
        The kept fit's parameters in the same order (betas decimal, taus in years).
    rms_price_error : float or None
        Root-mean-square difference between the instruments' prices and the model's, per unit of face.
    failures : tuple[str, ...]
        One line per failed start: the start and the error with its notes, or why the fit it
        converged to cannot be used.
    """

    starts: int
    converged: int
    start: tuple[float, ...] | None
    parameters: tuple[float, ...] | None
    rms_price_error: float | None
    failures: tuple[str, ...]

    def describe(self) -> str:
        """One line for people on the fit.

        The fit kept and its price error per 100 of face, or why every start failed.

        Returns
        -------
        str
            ``"NSS fit: best of <n> converged fits from <m> starting points, RMS price error <e> per 100
            of face (beta0 ..., tau2 ...)"`` or ``"NSS fit failed from all <m> starting points: <first
            failure>"``.

        Examples
        --------
        >>> from vandrel_book import NssFit
        >>> NssFit(5, 0, None, None, None, ("from (0.04, ...): Calibration failed!",)).describe()
        'NSS fit failed from all 5 starting points: from (0.04, ...): Calibration failed!'
        """
        if self.parameters is None or self.rms_price_error is None:
            return f"NSS fit failed from all {counted(self.starts, 'starting point')}: {self.failures[0]}"
        names = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")
        fitted = ", ".join(f"{name} {value:.6g}" for name, value in zip(names, self.parameters))
        return (f"NSS fit: best of {counted(self.converged, 'converged fit')} from "
                f"{counted(self.starts, 'starting point')}, RMS price error {100 * self.rms_price_error:.4f} per "
                f"100 of face ({fitted})")


@dataclasses.dataclass(frozen=True)
class Curves:
    """The run's curves as the library built them.

    The context, the zero curve, its risk set with both shocks calibrated, the fitted NSS curve
    (None when no fit succeeded) and the calibrated key-rate rebuilds of the zero curve (None unless
    asked for).

    Made by :func:`build_curves`; reduced to arrays for the valuation by :func:`market_data`.

    Parameters
    ----------
    ctx : vandrel.core.EvaluationContext
        The run's context.
    zero : vandrel.rates.ZeroCurve
        The zero curve bootstrapped from the market's instruments at unit face.
    risk : vandrel.rates.RiskYieldCurveSet
        The risk set of ``zero``, holding its calibrated +1 bp and -1 bp shocked curves.
    nss : vandrel.rates.NSSBondCurve or None
        The best Nelson-Siegel-Svensson fit, None when no start converged.
    key_rates : KeyRateCurves or None
        The calibrated key-rate rebuilds of ``zero``, None unless key rates were asked for.
    scenarios : tuple[tuple[str, vandrel.rates.ZeroCurve], ...]
        Each scenario's name and the zero curve rebuilt with the curve instruments' rates moved by
        it, calibrated (none unless scenarios were asked for).
    """

    ctx: core.EvaluationContext
    zero: rates.ZeroCurve
    risk: rates.RiskYieldCurveSet
    nss: rates.NSSBondCurve | None
    key_rates: KeyRateCurves | None = None
    scenarios: tuple[tuple[str, rates.ZeroCurve], ...] = ()


def _calibrate(curve: rates.YieldCurve, ctx: core.EvaluationContext) -> None:
    # Asked at the curve date, a zero curve answers from the pillar it always has and adds none.
    curve._get_df(ctx, ctx.market_date, SPOT_DAY_COUNT)


def nss_starts(instruments: Sequence[Instrument], ctx: core.EvaluationContext) -> list[tuple[float, ...]]:
    """Starting points: level at the longest instrument's yield, slope to the shortest one's."""
    by_maturity = sorted(instruments, key=lambda inst: inst.maturity_date)
    short, long = by_maturity[0]._yield(ctx), by_maturity[-1]._yield(ctx)
    return [(long, short - long, 0.0, 0.0, tau1, tau2) for tau1, tau2 in NSS_DECAYS]


def fit_nss(instruments: Sequence[Instrument], ctx: core.EvaluationContext,
            starts: Sequence[tuple[float, ...]]) -> tuple[rates.NSSBondCurve | None, NssFit]:
    """Fit from every start and keep the successful fit with the least squared price error.

    A fit that converges but cannot be used (see NSS_PRICE_ERROR_LIMIT) fails, saying why."""
    prices = [unit_price(inst, ctx) for inst in instruments]
    best: tuple[float, rates.NSSBondCurve, tuple[float, ...]] | None = None
    failures = []
    for start in starts:
        curve = rates.NSSBondCurve(NSS_CURVE, ctx.market_date, rates.NielsonSiegelSvenssonModel(*start), instruments,
                                   [1.0] * len(instruments), DISCOUNTING)
        try:
            _calibrate(curve, ctx)
        except RuntimeError as exc:
            failures.append(f"from {start}: {error_text(exc)}")
            continue
        model = curve._get_model()
        cost = sum((price - nss_model_price(inst, model, ctx)) ** 2 for inst, price in zip(instruments, prices))
        unusable = _unusable(model, math.sqrt(cost / len(instruments)))
        if unusable:
            failures.append(f"from {start}: unusable fit: {unusable}")
        elif best is None or cost < best[0]:
            best = (cost, curve, start)
    if best is None:
        return None, NssFit(len(starts), 0, None, None, None, tuple(failures))
    cost, curve, start = best
    model = curve._get_model()
    parameters = (model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2)
    return curve, NssFit(len(starts), len(starts) - len(failures), start, parameters,
                         math.sqrt(cost / len(instruments)), tuple(failures))


def _unusable(model: rates.NielsonSiegelSvenssonModel, rms_price_error: float) -> str:
    """Why a converged fit cannot be used (see NSS_PRICE_ERROR_LIMIT), or "" if it can."""
    for name in ("tau1", "tau2"):
        if not getattr(model, name) > 0:
            return f"the decay time {name} is {getattr(model, name):g}, not positive"
    if not rms_price_error <= NSS_PRICE_ERROR_LIMIT:
        return (f"RMS price error {100 * rms_price_error:.4g} per 100 of face, above "
                f"{100 * NSS_PRICE_ERROR_LIMIT:g}")
    return ""


class CurveError(RuntimeError):
    """The zero curve could not be built from the market: nothing can be valued.

    Raised by :func:`build_curves` (and so :func:`run_book`) when the bootstrap of the zero curve, of
    one of its shocked copies, of a key-rate rebuild or of a scenario's fails. The message names the
    market, the curve, and the instrument that stops its bootstrap (id, row, quote and quote type,
    and the rate a shocked copy or rebuild moved it to) and why in words (:func:`failing_instrument`), then the
    library's error with its notes; the library's exception is the cause (``__cause__``).
    """


def build_curves(market: Market, ctx: core.EvaluationContext, key_rates: KeyRates = False,
                 scenarios: Scenarios | None = None) -> tuple[Curves, NssFit]:
    """Build the run's curves from the market's instruments at unit face.

    Bootstrap the zero curve, calibrate its shocked copies (and its key-rate and scenario rebuilds
    if asked) and fit the NSS curve.

    The zero curve (named ``"ZERO"``) is continuous and log-linear. The NSS curve (``"NSS"``, continuous,
    unit weights) is fitted from the starting points of :func:`nss_starts` and the successful fit with
    the least squared price error is kept; a fit that misses the prices by more than
    :data:`NSS_PRICE_ERROR_LIMIT`, or has a decay time that is not positive, counts as failed; a
    failed fit does not stop the run.

    Parameters
    ----------
    market : Market
        The validated market.
    ctx : vandrel.core.EvaluationContext
        The run's context (:func:`evaluation_context`).
    key_rates : bool, str or Sequence[str], default False
        Also rebuild the zero curve with its instruments' rates shifted by each key rate, by -1 bp
        and +1 bp: True (or ``"tenors"``) for the key rates at :data:`KEY_RATE_TENORS`, a sequence
        of tenors for those, ``"instruments"`` for one per curve instrument, its rate alone moved
        (see :data:`KeyRates`).
    scenarios : Scenarios, optional
        Also rebuild the zero curve for each scenario, every curve instrument's rate moved by the
        scenario's shift at its time to maturity (:mod:`~vandrel_book.scenarios`).

    Returns
    -------
    tuple[Curves, NssFit]
        The calibrated curves, and how the NSS fit went.

    Raises
    ------
    ValueError
        For key rates that are none of the above, or tenors that do not increase.
    CurveError
        When the zero curve, a shocked copy, a key-rate or a scenario rebuild cannot be bootstrapped.

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> from vandrel import date
    >>> MARKET = vb.example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1"], "instrument_id": ["T 4.000 02/15/34"], "face": [1e6]})
    >>> market, checked = vb.load_inputs(MARKET, book, dt.date(2024, 3, 28))
    >>> ctx = vb.evaluation_context(market, checked, dt.date(2024, 3, 28))
    >>> curves, fit = vb.build_curves(market, ctx)
    >>> curves.zero
    ZeroCurve('ZERO', 2024-03-28, 25 instruments, calibrated)
    >>> curves.nss
    NSSBondCurve('NSS', 2024-03-28, 25 instruments, calibrated)
    >>> round(curves.zero._get_spot_rate(ctx, dt.date(2034, 3, 28), date.DCM.ACT_365F), 10)
    0.0413934
    >>> fit.converged, fit.starts, round(fit.rms_price_error, 7)
    (5, 5, 0.0010041)
    """
    # Refused before anything is built.
    tenors = None if key_rates is False else key_rate_keys(key_rates)
    instruments = [make_instrument(row) for row in market.instruments.to_dict("records")]
    zero = rates.ZeroCurve(ZERO_CURVE, ctx.market_date, instruments, DISCOUNTING, INTERPOLATION, INTERPOLATION)
    risk = rates.RiskYieldCurveSet(zero)
    try:
        _calibrate(zero, ctx)
    except (RuntimeError, ValueError) as exc:
        raise CurveError(f"the zero curve cannot be built from {market.source}: "
                         + _named_failure(failing_instrument(market, ctx), exc)) from exc
    try:
        for shock in RISK_SHOCKS:
            _calibrate(risk._get_parallel_curve(shock, ctx), ctx)
    except (RuntimeError, ValueError) as exc:
        where = failing_instrument(market, ctx, [shock] * len(instruments))
        raise CurveError(f"the zero curve of {market.source} cannot be built with its rates moved by {shock:+.4%}: "
                         + _named_failure(where, exc)) from exc
    rebuilt = None if key_rates is False else _key_rate_curves(market, ctx, tenors)
    moved = () if scenarios is None else _scenario_curves(market, ctx, scenarios)
    nss, fit = fit_nss(instruments, ctx, nss_starts(instruments, ctx))
    return Curves(ctx, zero, risk, nss, rebuilt, moved), fit


def _scenario_curves(market: Market, ctx: core.EvaluationContext, scenarios: Scenarios
                     ) -> tuple[tuple[str, rates.ZeroCurve], ...]:
    rebuild = Rebuild(market.instruments.to_dict("records"), ctx)
    curves = []
    for index, name in enumerate(scenarios.names):
        shift = scenarios.shift_at(index, rebuild.years)
        curve = rebuild.moved(shift)
        try:
            _calibrate(curve, ctx)
        except (RuntimeError, ValueError) as exc:
            raise CurveError(f"the zero curve of {market.source} cannot be rebuilt for the scenario {echo(name)}: "
                             + _moved_failure(market, ctx, shift, exc)) from exc
        curves.append((name, curve))
    return tuple(curves)


def _named_failure(where: str, exc: BaseException) -> str:
    """The instrument that stops a bootstrap and why, then the library's error; the error alone
    when no instrument is found."""
    return f"{where} (the library: {error_text(exc)})" if where else error_text(exc)


def _moved_failure(market: Market, ctx: core.EvaluationContext, shift: np.ndarray, exc: BaseException) -> str:
    """:func:`_named_failure` of a rebuild whose rates moved by ``shift``, one per curve instrument in
    maturity order (as :class:`Rebuild` takes it)."""
    # failing_instrument takes them in the market's order.
    by_maturity = np.argsort(market.instruments["maturity_date"].to_numpy(), kind="stable")
    shifts = np.empty(len(by_maturity))
    shifts[by_maturity] = shift
    return _named_failure(failing_instrument(market, ctx, shifts.tolist()), exc)


def _zero_curve(instruments: Sequence[Instrument], ctx: core.EvaluationContext) -> rates.ZeroCurve:
    return rates.ZeroCurve(ZERO_CURVE, ctx.market_date, instruments, DISCOUNTING, INTERPOLATION, INTERPOLATION)


def _fails(instruments: Sequence[Instrument], ctx: core.EvaluationContext) -> bool:
    """Whether the zero curve over these instruments cannot be built, or holds a discount factor that
    is not positive: the bootstrap stores the one a price needs whenever it has no search to run."""
    curve = _zero_curve(instruments, ctx)
    try:
        _calibrate(curve, ctx)
    except (RuntimeError, ValueError):
        return True
    return not all(factor > 0 for factor in _pillar_factors(curve).values())


def _pillar_factors(curve: rates.ZeroCurve) -> dict[dt.date, float]:
    # A calibrated zero curve's saved state ends with its pillars, a discount factor by date.
    return curve.__getstate__()[-1]


def failing_instrument(market: Market, ctx: core.EvaluationContext, shifts: Sequence[float] | None = None) -> str:
    """Which instrument stops the bootstrap of the market's zero curve, and why in words.

    Returns "" when every curve over the first instruments in maturity order builds. With
    ``shifts``, of the zero curve with the rates moved as a shocked copy or a key-rate rebuild moves
    them: each instrument re-quoted as ``RATE`` at its own rate (a bill's discount rate, a bond's
    yield) plus its shift; an instrument whose quote gives no rate to move stops it first.

    The zero curves over the first k instruments in maturity order are built for the k that
    bisect them: the bootstrap solves the instruments in that order, so the first that fails is
    the first whose curve fails or holds a discount factor that is not positive. Its quote gives the
    price its pillar must reprice (or cannot be a price), and the curve over the instruments before
    it what its flows up to their last pillar are worth: no positive discount factor at its maturity
    reprices a price below that. A last pillar whose discount factor is above the one before it
    (rates below zero there, the mark of a rate or price typed wrong) is named too.

    Parameters
    ----------
    market : Market
        The validated market whose zero curve failed.
    ctx : vandrel.core.EvaluationContext
        The run's context.
    shifts : Sequence[float], optional
        By how much each instrument's rate moves (decimal), one per row of the market in its order.

    Returns
    -------
    str
        ``"instrument '<id>' (<source> row <n>), quoted <quote type> <quote>[, moved to RATE <rate>]:
        <why>"``, or ``""``.
    """
    rows = market.instruments.reset_index(drop=True)
    order = rows["maturity_date"].sort_values(kind="stable").index.to_list()
    instruments = [make_instrument(terms) for terms in rows.to_dict("records")]
    moved: dict[int, float] = {}

    def named(row: int) -> str:
        terms = rows.loc[row]
        return (f"instrument {echo(terms['id'])} ({market.source} row {row + 1}), quoted {terms['quote_type']} "
                f"{terms['quote']:.10g}" + (f", moved to RATE {moved[row]:.10g}" if row in moved else ""))

    for row, shift in enumerate(() if shifts is None else shifts):
        rate = _rate_or_nan(instruments[row], ctx) + shift
        if not math.isfinite(rate):
            return f"{named(row)}: its quote gives no rate to move: {_why_no_rate(instruments[row], ctx)}"
        moved[row] = rate
        instruments[row]._set_quote(rate, rates.QuoteType.RATE)
    failing = bisect.bisect_left(range(1, len(order) + 1), True,
                                 key=lambda k: _fails([instruments[row] for row in order[:k]], ctx))
    if failing == len(order):
        return ""
    if not failing:
        return f"{named(order[0])}: {_why_unrepriced(instruments[order[0]], None, ctx)}"
    before = _zero_curve([instruments[row] for row in order[:failing]], ctx)
    _calibrate(before, ctx)
    why = f"{named(order[failing])}: {_why_unrepriced(instruments[order[failing]], before, ctx)}"
    factors = _pillar_factors(before)
    last_day, last = max(factors.items())
    previous = factors[instruments[order[failing - 2]].maturity_date] if failing > 1 else 1.0
    if last > previous:
        # Rates that fall below zero at the pillar before it are the likelier fault.
        why += (f"; the discount factor {last:.6g} on {last_day}, which {named(order[failing - 1])} needs, is "
                f"itself above the {previous:.6g} before it")
    return why


def _rate_or_nan(instrument: Instrument, ctx: core.EvaluationContext) -> float:
    # A rate the library cannot find is an error or, for some bills, not a finite number.
    try:
        return _rate(instrument, ctx)
    except (RuntimeError, ValueError):
        return math.nan


def _why_no_rate(instrument: Instrument, ctx: core.EvaluationContext) -> str:
    """Why no rate gives the instrument's quoted price."""
    if instrument._get_settlement_date(ctx) >= instrument.maturity_date:
        # Its one flow is paid on the day it settles, whatever the rate.
        return f"it settles on its maturity date {instrument.maturity_date}, where its price is the same at every rate"
    return "no discount rate or yield gives its price"


def _why_unrepriced(instrument: Instrument, before: rates.ZeroCurve | None, ctx: core.EvaluationContext) -> str:
    """Why no discount factor at the instrument's maturity reprices it over the calibrated curve
    ``before`` (None: the curve date's pillar alone)."""
    try:
        price = unit_price(instrument, ctx)
    except (RuntimeError, ValueError) as exc:
        return f"the quote is outside what the instrument's terms allow: {error_text(exc)}"
    if not (math.isfinite(price) and price > 0):
        return f"the quote is outside what the instrument's terms allow: it gives a price of {price:.6g}"
    flows = instrument._flows(ctx)
    last_day, last_df, known = ctx.market_date, 1.0, 0.0
    if before is not None:
        last_day, last_df = max(_pillar_factors(before).items())
        known = sum(amount * before._get_df(ctx, day, SPOT_DAY_COUNT) for day, _, amount in flows if day <= last_day)
    later = sum(amount for day, _, amount in flows if day > last_day)
    maturity = f"its maturity {instrument.maturity_date}"
    if price <= known:
        return (f"its price {price:.6g} per unit of face is at most the {known:.6g} its flows up to {last_day}, the "
                f"last pillar before it, are worth already: the discount factor at {maturity} would have to be "
                "0 or negative")
    # Over log-linear interpolation its value rises from `known` (a discount factor of 0 at its
    # maturity) through `known + last_df * later` (the last pillar's held flat) without bound.
    where = (f"above {last_df:.6g}, that of the last pillar before it on {last_day} (a negative forward rate)"
             if price > known + last_df * later else f"between 0 and {last_df:.6g}, that of the last pillar before "
             f"it on {last_day}")
    return (f"a discount factor at {maturity} {where} reprices its price {price:.6g} per unit of face, but the "
            "bootstrap's search did not find it")


def _key_rate_curves(market: Market, ctx: core.EvaluationContext, tenors: Sequence[str] | None) -> KeyRateCurves:
    rebuilt = KeyRateCurves.rebuild(market.instruments.to_dict("records"), ctx, tenors)
    for label, weights, down, up in zip(rebuilt.labels, rebuilt.weights, rebuilt.down, rebuilt.up):
        for bp, curve in ((-1, down), (1, up)):
            try:
                _calibrate(curve, ctx)
            except (RuntimeError, ValueError) as exc:
                shifted = (f"the rate of its {label} instrument moved" if tenors is None else
                           f"its rates shifted by the {label} key rate")
                raise CurveError(f"the zero curve of {market.source} cannot be rebuilt with {shifted} by {bp:+d} bp: "
                                 + _moved_failure(market, ctx, bp * SHOCK * weights, exc)) from exc
    return rebuilt


def serial_days(days: Sequence[dt.date]) -> np.ndarray:
    """Dates as the engine takes them: days since 1970-01-01 (int64)."""
    return np.array([(day - _EPOCH).days for day in days], dtype=np.int64)


@dataclasses.dataclass(frozen=True, eq=False)
class MarketData:
    """The day's market as the batch engine values against it.

    Each calendar's holidays, and the calibrated curves reduced to arrays, their discount factors at
    their pillar dates. The engine
    answers a date as a zero curve with those pillars answers a date it has not stored (the same
    interpolation, nothing stored), so its answers do not depend on the questions asked before.
    Tens of kilobytes: a run ships it to every worker once.

    Made by :func:`market_data`.

    Parameters
    ----------
    market_date : datetime.date
        The valuation date.
    calendars : dict[str, tuple[numpy.ndarray, tuple[int, ...]]]
        By name, each calendar's holidays as days since 1970-01-01 (int64) and its weekend days
        (Sunday 0 to Saturday 6).
    days : numpy.ndarray
        The pillar dates every curve is given at, days since 1970-01-01 (int64), increasing.
    discount_factors : numpy.ndarray
        A row per curve (float64), a column per pillar date: the zero curve, its +1 bp and -1 bp
        parallel shocks, then, with key rates, the rebuild shifted by each key rate by -1 bp and
        then those shifted by +1 bp, in the key rates' order, then the rebuild of each scenario.
    interpolation : int
        The zero curve's interpolation (:class:`vandrel.rates.InterpolationType`, as a number).
    key_rate_labels : tuple[str, ...]
        The key rates the rebuilt rows belong to (empty without key rates).
    nss_parameters : tuple[float, ...] or None
        The fitted NSS model ``(beta0, beta1, beta2, beta3, tau1, tau2)``, None without a fit.
    nss_discounting : int
        How the NSS model discounts (:class:`vandrel.rates.DiscountingType`, as a number).
    scenario_names : tuple[str, ...]
        The scenarios the last rows of ``discount_factors`` are the rebuilt curves of, in order
        (empty without scenarios).
    """

    market_date: dt.date
    calendars: dict[str, tuple[np.ndarray, tuple[int, ...]]]
    days: np.ndarray
    discount_factors: np.ndarray
    interpolation: int
    key_rate_labels: tuple[str, ...]
    nss_parameters: tuple[float, ...] | None
    nss_discounting: int
    scenario_names: tuple[str, ...] = ()


def _pillars(curve: rates.ZeroCurve) -> tuple[np.ndarray, list[float]]:
    # A calibrated zero curve's saved state ends with its pillars, a discount factor by date.
    pillars = curve.__getstate__()[-1]
    return serial_days(list(pillars)), list(pillars.values())


def _calendar_rules(ctx: core.EvaluationContext) -> dict[str, tuple[np.ndarray, tuple[int, ...]]]:
    rules = {}
    for name, calendar in ctx.calendars.items():
        _, _, holidays, weekend = calendar.__getstate__()
        rules[name] = (serial_days(holidays), tuple(weekend))
    return rules


def market_data(curves: Curves) -> MarketData:
    """The run's calendars and calibrated curves as arrays for the batch engine.

    Every curve is given on the pillar dates of them all; calibrated from the same instruments, they
    share those dates, and a curve asked at a date it has no pillar for answers by its interpolation.

    Parameters
    ----------
    curves : Curves
        What :func:`build_curves` made.

    Returns
    -------
    MarketData
        The arrays the engine values against.

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> MARKET = vb.example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1"], "instrument_id": ["T 4.000 02/15/34"], "face": [1e6]})
    >>> market, checked = vb.load_inputs(MARKET, book, dt.date(2024, 3, 28))
    >>> curves, fit = vb.build_curves(market, vb.evaluation_context(market, checked, dt.date(2024, 3, 28)))
    >>> data = vb.market_data(curves)
    >>> data.discount_factors.shape, list(data.calendars)
    ((3, 144), ['US-GOVT'])
    """
    ctx = curves.ctx
    shocked = [curves.risk._get_parallel_curve(shock, ctx) for shock in RISK_SHOCKS]
    rebuilt = [] if curves.key_rates is None else [*curves.key_rates.down, *curves.key_rates.up]
    moved = [curve for _, curve in curves.scenarios]
    pillars = [_pillars(curve) for curve in (curves.zero, *shocked, *rebuilt, *moved)]
    days, factors = _engine.common_grid([list(days) for days, _ in pillars], [dfs for _, dfs in pillars],
                                        int(INTERPOLATION))
    model = None if curves.nss is None else curves.nss._get_model()
    return MarketData(
        market_date=ctx.market_date, calendars=_calendar_rules(ctx), days=np.asarray(days, dtype=np.int64),
        discount_factors=np.asarray(factors, dtype=float), interpolation=int(INTERPOLATION),
        key_rate_labels=() if curves.key_rates is None else curves.key_rates.labels,
        nss_parameters=None if model is None else (model.beta0, model.beta1, model.beta2, model.beta3, model.tau1,
                                                   model.tau2),
        nss_discounting=int(DISCOUNTING), scenario_names=tuple(name for name, _ in curves.scenarios))


# What the library raises for a failure it has no type for; its note says what went wrong.
_UNTYPED_FAILURE = "Caught an unknown exception!"


def error_text(exc: BaseException) -> str:
    """An exception in one line for people: its reason, then the notes the library attaches to say why.

    The type is named where it tells something (a ``ValueError`` is an input the library refuses), not
    for a plain ``RuntimeError``, the library's failure of any kind; the library's wrapper of a
    failure it has no type for ("Caught an unknown exception!") is left out when its note gives the
    reason.

    Parameters
    ----------
    exc : BaseException
        The exception, with the library's notes if any (``__notes__``).

    Returns
    -------
    str
        ``"<reason>; <note>; ..."``, the reason ``"<type>: <message>"`` but for a plain RuntimeError.

    Examples
    --------
    >>> from vandrel_book.market import error_text
    >>> matured = RuntimeError("Caught an unknown exception!")
    >>> matured.add_note("Settlement Date is past Maturity")
    >>> error_text(matured), error_text(ValueError("Unsupported Day Count Method: 0"))
    ('Settlement Date is past Maturity', 'ValueError: Unsupported Day Count Method: 0')
    """
    notes = getattr(exc, "__notes__", [])
    if type(exc) is RuntimeError:
        reason = [] if str(exc) == _UNTYPED_FAILURE and notes else [str(exc)]
    else:
        reason = [f"{type(exc).__name__}: {exc}"]
    return "; ".join([*reason, *notes])
