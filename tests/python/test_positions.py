"""Positions at real face amounts: per-unit figures do not depend on the notional, money figures
are proportional to it (a short position's have the opposite sign), curves do not depend on their
instruments' notionals, and a notional no position can have is refused."""

import datetime as dt
import math

import pytest

from conftest import (MARKET_DATE, TREASURY_BILLS, TREASURY_BONDS, TREASURY_NSS_START, _bill, _bond,
                      exact_message)
from vandrel import rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
Y = rates.YieldCalcType
NOTIONALS = [1_000_000.0, 0.01, -5_000_000.0]

# The instruments of the table: a bill, and a bond under each yield convention and each quote type.
INSTRUMENTS = {
    "bill by rate": lambda n: _bill(quote=0.05, notional=n),
    "bill by price": lambda n: _bill(quote=0.985, quote_type=Q.PRICE, notional=n),
    **{f"{y.name} bond by {q.name}": (lambda n, y=y, q=q, quote=quote: _bond(quote=quote, quote_type=q, yield_type=y,
                                                                             coupon=0.045, notional=n))
       for y in (Y.STREET, Y.CURRENT_YIELD, Y.SIMPLE_YIELD)
       for q, quote in ((Q.RATE, 0.05), (Q.CLEAN_PRICE, 0.97), (Q.DIRTY_PRICE, 0.985))},
}
PER_UNIT = {
    rates.Bill: ["_price", "_discount_rate", "_yield"],
    rates.Bond: ["_dirty_price", "_clean_price", "_yield"],
}


def treasury_set(notional):
    bills = [_bill(maturity, rate, issue=issue, notional=notional) for issue, maturity, rate in TREASURY_BILLS]
    bonds = [_bond(maturity, coupon, quote, quote_type, dated=dated, notional=notional)
             for dated, maturity, coupon, quote, quote_type in TREASURY_BONDS]
    return bills + bonds


def zero_curve(notional):
    return rates.ZeroCurve("UST", MARKET_DATE, treasury_set(notional), rates.DiscountingType.CONTINUOUS,
                           rates.InterpolationType.LOGLINEAR, rates.InterpolationType.LOGLINEAR)


def nss_curve(notional):
    instruments = treasury_set(notional)
    return rates.NSSBondCurve("NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START), instruments,
                              [1.0] * len(instruments), rates.DiscountingType.CONTINUOUS)


@pytest.fixture(scope="module")
def risk():
    return rates.RiskYieldCurveSet(zero_curve(1.0))


def figures(inst, ctx, risk):
    """(per-unit figures, money figures) of an instrument."""
    curve = risk._get_parallel_curve(0.0, ctx)
    per_unit = [getattr(inst, name)(ctx) for name in PER_UNIT[type(inst)]]
    per_unit += [inst._z_spread(ctx, curve), inst._duration(risk, ctx), inst._convexity(risk, ctx)]
    money = [amount for _, _, amount in inst._flows(ctx)]
    money += [inst._dv01(risk, ctx), inst._effective_convexity(risk, ctx)]
    if isinstance(inst, rates.Bond):
        money.append(inst._accrued_interests(ctx))
    return per_unit, money


@pytest.mark.parametrize("notional", NOTIONALS)
@pytest.mark.parametrize("make", INSTRUMENTS.values(), ids=INSTRUMENTS.keys())
def test_per_unit_figures_ignore_the_face_and_money_scales_with_it(make, notional, ctx, risk):
    unit_per_unit, unit_money = figures(make(1.0), ctx, risk)
    per_unit, money = figures(make(notional), ctx, risk)
    assert per_unit == unit_per_unit
    assert money == pytest.approx([notional * m for m in unit_money], rel=1e-14, abs=1e-300)


@pytest.mark.parametrize("notional", NOTIONALS)
@pytest.mark.parametrize("make_curve", [zero_curve, nss_curve], ids=["zero", "nss"])
def test_curves_ignore_their_instruments_notionals(make_curve, notional, ctx):
    dates = [D(2024, 4, 1), D(2025, 3, 3), D(2034, 3, 1), D(2054, 3, 2)]
    unit, scaled = make_curve(1.0), make_curve(notional)
    assert ([scaled._get_df(ctx, d, vd.DCM.ACT_365F) for d in dates]
            == [unit._get_df(ctx, d, vd.DCM.ACT_365F) for d in dates])


@pytest.mark.parametrize("notional", [0.0, math.inf, -math.inf, math.nan])
def test_a_notional_no_position_has_is_refused(notional, ctx, risk):
    bill, bond = _bill(notional=notional), _bond(quote=0.97, quote_type=Q.CLEAN_PRICE, notional=notional)
    calls = [lambda: bill._flows(ctx), lambda: bill._z_spread(ctx, risk._get_parallel_curve(0.0, ctx)),
             lambda: bill._dv01(risk, ctx), lambda: bond._accrued_interests(ctx), lambda: bond._dirty_price(ctx),
             lambda: bond._yield(ctx), lambda: bond._duration(risk, ctx), lambda: zero_curve(notional)._get_df(
                 ctx, D(2025, 3, 3), vd.DCM.ACT_365F)]
    for call in calls:
        with pytest.raises(ValueError, match="^The notional of an instrument must be finite and not 0, not "):
            call()
    # Figures that never meet the notional are still answered.
    assert bill._price(ctx) == _bill()._price(ctx)


def test_a_matured_bill_fails_like_a_matured_bond(make_bill, make_bond, make_context):
    after = make_context(D(2024, 7, 1))
    bill, bond = make_bill(D(2024, 6, 27)), make_bond(D(2024, 6, 27))
    for call in (bill._price, bill._yield, bill._flows, bill._schedule, bond._flows, bond._schedule):
        with pytest.raises(RuntimeError, match=exact_message("Caught an unknown exception!")):
            call(after)
    # Settling on the maturity date itself is not past it.
    on_maturity = make_context(D(2024, 6, 25))
    assert bill._price(on_maturity) == 1.0
