"""Rates related functionalities"""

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
    """

    def _get_spot_rate(self, ctx: EvaluationContext, date: datetime.date, dcm: DCM, /) -> float:
        """Spot rate at date as a decimal fraction, under the curve's discounting type."""

    def _get_df(self, ctx: EvaluationContext, date: datetime.date, dcm: DCM, /) -> float:
        """Discount factor at date."""

    def _get_fwd(self, ctx: EvaluationContext, start: datetime.date, end: datetime.date, /) -> float:
        """Not implemented yet: always 0.0, without calibrating."""

    def _set_quotes(self, quotes: Sequence[tuple[float, QuoteType]], /) -> None:
        """Re-quote the curve's instruments by position (shared with their Python objects) and reset calibration."""

class NielsonSiegelSvenssonModel(_Saved):
    """Nelson-Siegel-Svensson parameters: betas in rate units, taus in years."""

    beta0: float
    beta1: float
    beta2: float
    beta3: float
    tau1: float
    tau2: float
    def __init__(self, beta0: float, beta1: float, beta2: float, beta3: float, tau1: float, tau2: float, /) -> None: ...
    def _spot_rate(self, t: float, /) -> float:
        """Spot rate at t years."""

    def _df(self, t: float, discounting_type: DiscountingType, /) -> float:
        """Discount factor at t years."""

class QuoteType(_Enum):
    RATE: ClassVar[QuoteType]
    SPREAD: ClassVar[QuoteType]
    PRICE: ClassVar[QuoteType]
    CLEAN_PRICE: ClassVar[QuoteType]
    DIRTY_PRICE: ClassVar[QuoteType]
    __members__: ClassVar[dict[str, QuoteType]]

class YieldCalcType(_Enum):
    CURRENT_YIELD: ClassVar[YieldCalcType]
    SIMPLE_YIELD: ClassVar[YieldCalcType]
    STREET: ClassVar[YieldCalcType]
    __members__: ClassVar[dict[str, YieldCalcType]]

class DiscountingType(_Enum):
    """SIMPLE is annual compounding, df = (1 + r) ** -t; CONTINUOUS is df = exp(-r * t)."""

    CONTINUOUS: ClassVar[DiscountingType]
    SIMPLE: ClassVar[DiscountingType]
    __members__: ClassVar[dict[str, DiscountingType]]

class NSSBondCurve(YieldCurve, _Saved):
    """Nelson-Siegel-Svensson curve fitted to its instruments' prices by weighted least squares."""

    def __init__(
        self,
        name: str,
        curve_date: datetime.date,
        model: NielsonSiegelSvenssonModel,
        instruments: Sequence[DebtInstrument],
        weights: Sequence[float],
        discounting_type: DiscountingType,
        /,
    ) -> None:
        """model is copied and is the starting point of the fit; instruments are shared; one weight per instrument."""

    def _get_model(self) -> NielsonSiegelSvenssonModel:
        """A copy of the parameters: the fitted ones once calibrated, the starting ones before."""

class ZeroCurve(YieldCurve, _Saved):
    """Curve bootstrapped from its instruments, interpolating discount factors in calendar days."""

    def __init__(
        self,
        name: str,
        curve_date: datetime.date,
        instruments: Sequence[DebtInstrument],
        discounting_type: DiscountingType,
        interpolation_type: InterpolationType,
        extrapolation_type: InterpolationType,
        /,
    ) -> None:
        """instruments are shared, not copied; the curve keeps them in maturity order."""

class RiskYieldCurveSet(_Saved):
    """A base curve and its parallel-shocked copies, cached by shock."""

    def __init__(self, base_curve: YieldCurve, /) -> None: ...
    def _get_parallel_curve(self, shock: float, ctx: EvaluationContext, /) -> YieldCurve:
        """The curve re-quoted at each instrument's rate plus shock; the base curve itself for 0.0."""

class InterpolationType(_Enum):
    LINEAR: ClassVar[InterpolationType]
    LOGLINEAR: ClassVar[InterpolationType]
    __members__: ClassVar[dict[str, InterpolationType]]

RATE: QuoteType
SPREAD: QuoteType
PRICE: QuoteType
CLEAN_PRICE: QuoteType
DIRTY_PRICE: QuoteType
CURRENT_YIELD: YieldCalcType
SIMPLE_YIELD: YieldCalcType
STREET: YieldCalcType
CONTINUOUS: DiscountingType
SIMPLE: DiscountingType
LINEAR: InterpolationType
LOGLINEAR: InterpolationType

class DebtInstrument:
    """Base of Bill and Bond; not built directly. Quotes and prices are per unit of face."""

    @property
    def issuer(self) -> str: ...
    @property
    def ccy(self) -> str: ...
    @property
    def issue_date(self) -> datetime.date: ...
    @property
    def maturity_date(self) -> datetime.date: ...
    @property
    def bdc(self) -> BDC: ...
    @property
    def dcm(self) -> DCM: ...
    @property
    def cal(self) -> str:
        """Name of the calendar in the evaluation context."""

    @property
    def quote(self) -> float: ...
    @property
    def quote_type(self) -> QuoteType: ...
    @property
    def settlement_date(self) -> Tenor:
        """The settlement lag; the date itself comes from _get_settlement_date."""

    def _schedule(self, ctx: EvaluationContext, /) -> list[tuple[datetime.date, datetime.date, int, float, datetime.date]]:
        """Remaining periods: (accrual start, accrual end, days, year fraction, payment date)."""

    def _flows(self, ctx: EvaluationContext, /) -> list[tuple[datetime.date, float, float]]:
        """Remaining cash flows: (payment date, year fraction, amount including notional)."""

    def _get_settlement_date(self, ctx: EvaluationContext, /) -> datetime.date:
        """Market date plus the settlement lag, adjusted by the instrument's convention and calendar."""

    def _set_quote(self, quote: float, quote_type: QuoteType, /) -> None: ...

class Bill(DebtInstrument, _Saved):
    """Discount bill quoted by RATE (discount rate) or PRICE."""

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
        """Price per unit of face."""

    def _discount_rate(self, ctx: EvaluationContext, /) -> float: ...
    def _yield(self, ctx: EvaluationContext, /) -> float: ...
    def _z_spread(self, ctx: EvaluationContext, curve: YieldCurve, /) -> float:
        """Spread added to the curve's discount factors that reprices the bill to its price."""

    def _duration(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...
    def _convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...
    def _dv01(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money value of one basis point, scaled by the notional."""

    def _effective_convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...

class Bond(DebtInstrument, _Saved):
    """Fixed-coupon bond quoted by RATE (yield), CLEAN_PRICE or DIRTY_PRICE."""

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
    def dated_date(self) -> datetime.date: ...
    @property
    def coupon_rate(self) -> float: ...
    @property
    def pay_freq(self) -> Tenor: ...
    @property
    def yield_type(self) -> YieldCalcType: ...
    def _accrued_interests(self, ctx: EvaluationContext, /) -> float:
        """Accrued interest at settlement, scaled by the notional."""

    def _dirty_price(self, ctx: EvaluationContext, /) -> float: ...
    def _clean_price(self, ctx: EvaluationContext, /) -> float: ...
    def _yield(self, ctx: EvaluationContext, /) -> float: ...
    def _z_spread(self, ctx: EvaluationContext, curve: YieldCurve, /) -> float:
        """Spread added to the curve's discount factors that reprices the bond to its dirty price."""

    def _duration(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...
    def _convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...
    def _dv01(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float:
        """Money value of one basis point, scaled by the notional."""

    def _effective_convexity(self, risk: RiskYieldCurveSet, ctx: EvaluationContext, /) -> float: ...

class DebtInstrumentRefdata(_Saved):
    issuer: str
    ccy: str
    issue_date: datetime.date
    maturity_date: datetime.date
    bdc: BDC
    dcm: DCM
    calendar: str
    settlement_lag: Tenor
    id: str
    id_type: str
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
    dated_date: datetime.date
    coupon_rate: float
    pay_freq: Tenor
    yield_type: YieldCalcType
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
    def __init__(self, bills_refdata: dict[str, BillRefData], bonds_refdata: dict[str, BondRefData], /) -> None: ...
    @property
    def bills_refdata(self) -> dict[str, BillRefData]: ...
    @property
    def bonds_refdata(self) -> dict[str, BondRefData]: ...
