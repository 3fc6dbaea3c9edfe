"""The book's per-unit figures asked of the library one instrument at a time: the reference the batch
engine is held to.

Each instrument is asked, at unit face, on calibrated curves as the library built them. Figures the
library has are its own per-instrument methods: prices, accrued interest, a bond's yield, and the
yield of a bond re-quoted at the NSS model's price. The job's standard figures, which the library
does not have, are worked out here from the library's flows and curves, apart from the engine:

- a bill's yield: Treasury's investment rate of its price, from settlement (:func:`investment_rate`);
- z-spread: the root of sum(amount * df(t) * exp(-s t)) = dirty price over the zero curve's own
  discount factors (``_get_df``), t in years ACT/365F from the curve date, by Newton's method;
- duration, convexity, DV01 and key-rate DV01s: the flows' values over the risk set's +-1 bp
  curves and the key-rate rebuilds, that z-spread held;
- modified duration, yield convexity and yield DV01: central differences of the price the
  instrument's own yield gives (a bond's from the library, re-quoted at yields around its own;
  a bill's from Treasury's formula), over steps of 1e-4 and 5e-5 combined to cancel the error of
  order h**2 (Richardson).
"""

import copy
import datetime as dt
import math

import numpy as np
import pandas as pd

from vandrel import date as vd
from vandrel import rates
from vandrel_book.market import Curves, error_text, make_instrument, nss_model_price
from vandrel_book.schema import TERMS

# The zero curve interpolates in calendar days whatever day count it is given.
DAY_COUNT = vd.DCM.ACT_365F
# Beyond the last flow of any book the job accepts.
FAR_DAY = dt.date(2200, 1, 1)
STEP = 1e-4


def bill_term(bill, ctx):
    """(days from the later of settlement and issue to maturity, days of the year after that date)."""
    start = max(bill._get_settlement_date(ctx), bill.issue_date)
    try:
        year_later = start.replace(year=start.year + 1)
    except ValueError:  # 29 February: a year on is 1 March
        year_later = start.replace(year=start.year + 1, month=3, day=1)
    days = (bill.maturity_date - start).days
    if days <= 0:
        raise ValueError("a bill that settles on its maturity date has no days left to earn a yield over")
    return days, (year_later - start).days


def investment_rate(price, days, year_days):
    """Treasury's investment rate of a bill's price: simple up to half a year, beyond it half a year
    compounded and simple interest for the rest."""
    years = days / year_days
    if 2 * days <= year_days:
        return (1 - price) / (price * years)
    a = years / 2 - 0.25
    return (math.sqrt(years * years - 4 * a * (1 - 1 / price)) - years) / (2 * a)


def bill_price(rate, days, year_days):
    """The price at which the bill's investment rate is ``rate``."""
    years = days / year_days
    if 2 * days <= year_days:
        return 1 / (1 + rate * years)
    return 1 / ((1 + rate / 2) * (1 + rate * (years - 0.5)))


def bond_price(bond, ctx, rate):
    """The dirty price per unit of face the library gives the bond at a yield, on a copy."""
    twin = copy.copy(bond)
    twin._set_quote(rate, rates.QuoteType.RATE)
    return twin._dirty_price(ctx)


def yield_figures(price_at, rate):
    """(modified duration, convexity, DV01 per unit) of a price function of the yield, by central
    differences combined over two steps."""
    def derivatives(step):
        up, centre, down = price_at(rate + step), price_at(rate), price_at(rate - step)
        return centre, (up - down) / (2 * step), (up - 2 * centre + down) / step**2

    price, slope, curvature = derivatives(STEP)
    _, half_slope, half_curvature = derivatives(STEP / 2)
    slope, curvature = (4 * half_slope - slope) / 3, (4 * half_curvature - curvature) / 3
    return -slope / price, curvature / price, -(slope * 1e-4 + curvature * 1e-8 / 2)


def z_spread(amounts, factors, times, target):
    """The spread on continuously compounded rates at which the flows are worth the target, between
    -5 and 5 (500 % a year), as the engine looks for it."""
    def value(spread):
        return (amounts * factors * np.exp(-spread * times)).sum()

    if not value(-5.0) > target > value(5.0):
        raise RuntimeError(f"no z-spread within +-50000 bp prices the flows to {target:.10g}")
    spread = 0.0
    for _ in range(100):
        discounted = amounts * factors * np.exp(-spread * times)
        step = (discounted.sum() - target) / (discounted * times).sum()
        spread += step
        if abs(step) < 1e-13:
            return spread
    raise RuntimeError("the reference's z-spread search did not converge")


def run_curves(curves: Curves) -> list:
    """The zero curve, its +1 bp and -1 bp shocks, and the key-rate rebuilds, -1 bp then +1 bp."""
    shocked = [curves.zero, *(curves.risk._get_parallel_curve(shock, curves.ctx) for shock in (0.0001, -0.0001))]
    return shocked if curves.key_rates is None else [*shocked, *curves.key_rates.down, *curves.key_rates.up]


def curve_figures(inst, curves: Curves, dirty, face=1.0):
    """z-spread (bp), duration, convexity, DV01 and key-rate DV01s per unit of face over the run's
    curves, the flows (of an instrument of this face) discounted as the library's curves discount them."""
    ctx = curves.ctx
    flows = inst._flows(ctx)
    amounts = np.array([amount for _, _, amount in flows]) / face
    times = np.array([(day - ctx.market_date).days / 365 for day, _, _ in flows])
    factors = np.array([[curve._get_df(ctx, day, DAY_COUNT) for curve in run_curves(curves)] for day, _, _ in flows])
    spread = z_spread(amounts, factors[:, 0], times, dirty)
    price, up, down, *by_key_rate = ((factors * np.exp(-spread * times)[:, None]) * amounts[:, None]).sum(axis=0)
    figures = {"z_spread_bp": 1e4 * spread, "duration_years": (down - up) / (2e-4 * price),
               "convexity_years2": (down - 2 * price + up) / (1e-8 * price), "dv01_unit": (down - up) / 2}
    if curves.key_rates is not None:
        down_keys, up_keys = np.split(np.array(by_key_rate), 2)
        figures.update(zip(curves.key_rates.unit_columns, ((down_keys - up_keys) / 2).tolist()))
    return figures


def figures_of(inst, curves: Curves, face=1.0):
    """The per-unit figures of an instrument of this face, in the order the job asks them."""
    ctx = curves.ctx
    if isinstance(inst, rates.Bill):
        dirty = clean = inst._price(ctx)
        accrued = 0.0
        term = bill_term(inst, ctx)
        own_yield = investment_rate(dirty, *term)
        risk = yield_figures(lambda rate: bill_price(rate, *term), own_yield)
    else:
        dirty, clean, accrued = inst._dirty_price(ctx), inst._clean_price(ctx), inst._accrued_interests(ctx) / face
        own_yield = inst._yield(ctx)
        risk = yield_figures(lambda rate: bond_price(inst, ctx, rate), own_yield)
    figures = curve_figures(inst, curves, dirty, face)
    nss_yield = math.nan
    if curves.nss is not None:
        model_price = nss_model_price(inst, curves.nss._get_model(), ctx) / face
        if isinstance(inst, rates.Bill):
            nss_yield = investment_rate(model_price, *term)
        else:
            inst._set_quote(model_price, rates.QuoteType.DIRTY_PRICE)
            nss_yield = inst._yield(ctx)
    return {"clean_price_unit": clean, "dirty_price_unit": dirty, "accrued_unit": accrued, "yield_dec": own_yield,
            "nss_yield_dec": nss_yield, "nss_spread_bp": 1e4 * (own_yield - nss_yield),
            "modified_duration_years": risk[0], "yield_convexity_years2": risk[1], "yield_dv01_unit": risk[2],
            **figures}


def hold_the_far_end(curves: Curves) -> None:
    """Asks every curve of the run first for a day beyond any flow.

    A zero curve keeps each answer as a pillar and extrapolates from the last two it holds: asked for
    a day beyond its last calibrated pillar and then for one further, it would extrapolate from two
    answers days apart, amplifying their rounding a hundredfold over decades. With the far day held
    it interpolates instead, along the line the engine extrapolates from the calibrated pillars.
    """
    for curve in run_curves(curves):
        curve._get_df(curves.ctx, FAR_DAY, DAY_COUNT)


def unit_table(instruments: pd.DataFrame, curves: Curves) -> pd.DataFrame:
    """The per-unit figures and ``error`` of every instrument row, indexed as ``instruments``."""
    hold_the_far_end(curves)
    figures, errors = {}, {}
    for key, terms in zip(instruments.index, instruments[TERMS].to_dict("records")):
        try:
            figures[key] = figures_of(make_instrument(terms), curves)
        except Exception as exc:  # noqa: BLE001 - a failure stays on its row
            errors[key] = error_text(exc)
    table = pd.DataFrame.from_dict(figures, orient="index").reindex(instruments.index)
    table["error"] = pd.Series([errors.get(key) for key in instruments.index], index=instruments.index, dtype=object)
    return table
