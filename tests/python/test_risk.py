"""The risk curve set and the spread and risk measures of Bills and Bonds."""

import datetime as dt
import math

import pytest

from conftest import MARKET_DATE
from vandrel import rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
BP = 0.0001


def risk_set(curve):
    return rates.RiskYieldCurveSet(curve)


def flows_value(inst, curve, ctx, spread):
    return sum((curve._get_df(ctx, d, inst.dcm) + spread) * amount for d, _, amount in inst._flows(ctx))


def test_parallel_curves_are_cached_by_shock(treasury_zero_curve, ctx):
    curves = risk_set(treasury_zero_curve)
    assert curves._get_parallel_curve(0.0, ctx) is treasury_zero_curve
    assert curves._get_parallel_curve(-0.0, ctx) is treasury_zero_curve
    up = curves._get_parallel_curve(BP, ctx)
    assert type(up) is rates.ZeroCurve and up is not treasury_zero_curve
    assert curves._get_parallel_curve(BP, ctx) is up
    assert curves._get_parallel_curve(-BP, ctx) is not up
    with pytest.raises(ValueError):
        curves._get_parallel_curve(math.nan, ctx)


def test_shocked_zero_curve_moves_rates_not_the_base_quotes(treasury_zero_curve, treasury_set, ctx):
    quotes = [(inst.quote, inst.quote_type) for inst in treasury_set]
    curves = risk_set(treasury_zero_curve)
    ten_years = D(2034, 3, 1)
    base = treasury_zero_curve._get_spot_rate(ctx, ten_years, vd.DCM.ACT_365F)
    up = curves._get_parallel_curve(BP, ctx)._get_spot_rate(ctx, ten_years, vd.DCM.ACT_365F)
    down = curves._get_parallel_curve(-BP, ctx)._get_spot_rate(ctx, ten_years, vd.DCM.ACT_365F)
    assert down < base < up
    assert up - base == pytest.approx(BP, rel=0.1)
    assert [(inst.quote, inst.quote_type) for inst in treasury_set] == quotes


def test_shocked_nss_curve_fits_anew_from_the_fixed_start(treasury_nss_curve, ctx):
    treasury_nss_curve._get_df(ctx, D(2030, 1, 2), vd.DCM.ACT_365F)
    up = risk_set(treasury_nss_curve)._get_parallel_curve(BP, ctx)
    assert type(up) is rates.NSSBondCurve
    start = up._get_model()
    assert (start.beta0, start.beta1, start.beta2, start.beta3, start.tau1, start.tau2) == (0, 0, 0, 0, 1.0, 1.0)


def test_z_spread_of_a_bill_is_its_price_less_the_discount_factor(make_bill, ctx):
    curve_bill = make_bill(D(2024, 6, 27), 0.985, Q.PRICE, notional=1.0)
    curve = rates.ZeroCurve("Z", MARKET_DATE, [curve_bill], rates.DiscountingType.CONTINUOUS,
                            rates.InterpolationType.LINEAR, rates.InterpolationType.LINEAR)
    bill = make_bill(D(2024, 6, 27), 0.05, notional=1.0)
    d = curve._get_df(ctx, D(2024, 6, 27), vd.DCM.ACT_360)
    # Found to the solver's tolerance on a unit notional.
    assert bill._z_spread(ctx, curve) == pytest.approx(bill._price(ctx) - d, abs=1e-9)
    assert curve_bill._z_spread(ctx, curve) == pytest.approx(0.0, abs=1e-9)
    with pytest.raises(ValueError):
        bill._z_spread(ctx, None)


# Bill: z-spread to its price, reference price its price, no accrued interest.
# Bond: z-spread to its dirty price, reference price its clean price, convexity on clean values.
@pytest.mark.parametrize("index", [0, 3, 6, 8, 10], ids=["1M bill", "1Y bill", "5Y bond", "10Y clean-quoted", "30Y"])
@pytest.mark.parametrize("curve_fixture", ["treasury_zero_curve", "treasury_nss_curve"])
def test_risk_measures_from_the_shocked_values(index, curve_fixture, treasury_set, ctx, request):
    curve = request.getfixturevalue(curve_fixture)
    inst = treasury_set[index]
    curves = risk_set(curve)
    up, down = curves._get_parallel_curve(BP, ctx), curves._get_parallel_curve(-BP, ctx)
    spread = inst._z_spread(ctx, curve)
    up_pv, down_pv = flows_value(inst, up, ctx, spread), flows_value(inst, down, ctx, spread)
    is_bond = isinstance(inst, rates.Bond)
    price = inst._clean_price(ctx) if is_bond else inst._price(ctx)
    accrued = inst._accrued_interests(ctx) if is_bond else 0.0

    duration = inst._duration(curves, ctx)
    convexity = inst._convexity(curves, ctx)
    assert duration == pytest.approx((down_pv - up_pv) / (price * 0.0002), rel=1e-9)
    assert convexity == pytest.approx(((down_pv - accrued) - 2 * price + (up_pv - accrued)) / (price * 2e-08),
                                      rel=1e-9)
    assert inst._dv01(curves, ctx) == pytest.approx((down_pv - up_pv) / 2, rel=1e-9)
    assert inst._effective_convexity(curves, ctx) == pytest.approx(price * convexity * 1e-08, rel=1e-9)


def test_zero_curve_risk_is_sensible(treasury_zero_curve, treasury_set, ctx):
    curves = risk_set(treasury_zero_curve)
    durations = [inst._duration(curves, ctx) for inst in treasury_set]
    assert all(0 < a < b for a, b in zip(durations, durations[1:]))
    # A bill's price moves by its term (31 days from settlement) per unit of discount rate.
    assert durations[0] == pytest.approx(31 / 360 / treasury_set[0]._price(ctx), rel=1e-6)
    assert 15 < durations[-1] < 20
    assert treasury_set[-1]._convexity(curves, ctx) > 100


# Each call works on a copy of the set: with nothing cached it builds its own
# shocked curves every time; curves the set already holds are shared, their
# calibration included (here made on a later market date).
def test_measures_reuse_only_what_the_callers_set_holds(treasury_zero_curve, treasury_set, make_context):
    ctx, later = make_context(), make_context(D(2024, 3, 15))
    bond = treasury_set[6]
    empty = risk_set(treasury_zero_curve)
    assert bond._duration(empty, ctx) == bond._duration(empty, ctx)

    held = risk_set(treasury_zero_curve)
    held._get_parallel_curve(BP, ctx)._get_df(later, D(2030, 1, 2), vd.DCM.ACT_365F)
    held._get_parallel_curve(-BP, ctx)
    assert bond._duration(held, ctx) != bond._duration(empty, ctx)


def test_risk_set_needs_a_base_curve():
    with pytest.raises(ValueError, match="^A risk curve set needs a base curve$"):
        risk_set(None)
