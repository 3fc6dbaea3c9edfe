"""Yield curves from Python: the interface, the zero curve and the Nelson-Siegel-Svensson curve."""

import datetime as dt
import math

import pytest

from conftest import MARKET_DATE, TREASURY_NSS_START, exact_message
from vandrel import core, rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
DT = rates.DiscountingType
UNKNOWN = exact_message("Caught an unknown exception!")
PAST = "^Cannot compute spot rate for a date in the past$"
MAY30, AUG29 = D(2024, 5, 30), D(2024, 8, 29)
TENOR_DATES = [D(2024, 4, 1), D(2024, 9, 3), D(2025, 3, 3), D(2029, 3, 1), D(2034, 3, 1), D(2054, 3, 2)]


def zero_curve(instruments, discounting=DT.CONTINUOUS, interpolation=rates.InterpolationType.LINEAR):
    return rates.ZeroCurve("Z", MARKET_DATE, instruments, discounting, interpolation, interpolation)


def nss_curve(instruments, start=TREASURY_NSS_START, weights=None, discounting=DT.CONTINUOUS):
    weights = [1.0] * len(instruments) if weights is None else weights
    return rates.NSSBondCurve("N", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*start), instruments, weights,
                              discounting)


def parameters(model):
    return (model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2)


def test_rates_registration_order():
    assert [n for n, v in vars(rates).items() if isinstance(v, type)] == [
        "YieldCurve", "NielsonSiegelSvenssonModel", "QuoteType", "YieldCalcType", "DiscountingType", "NSSBondCurve",
        "ZeroCurve", "RiskYieldCurveSet", "InterpolationType", "DebtInstrument", "Bill", "Bond",
        "DebtInstrumentRefdata", "BillRefData", "BondRefData", "BondRefDataConfig"]


def test_curve_classes_share_the_base_methods():
    with pytest.raises(TypeError):
        rates.YieldCurve()
    methods = ["_get_spot_rate", "_get_df", "_get_fwd", "_set_quotes"]
    assert [n for n in vars(rates.YieldCurve) if n in methods] == methods
    for cls in (rates.ZeroCurve, rates.NSSBondCurve):
        assert issubclass(cls, rates.YieldCurve)
        assert not set(methods) & set(vars(cls))
    assert [n for n in vars(rates.NSSBondCurve) if n.startswith("_g")] == ["_get_model"]


def test_forward_is_zero_and_never_calibrates(make_bill, ctx):
    broken = [make_bill(quote_type=Q.CLEAN_PRICE)] * 6
    for curve in (zero_curve(broken), nss_curve(broken)):
        assert curve._get_fwd(ctx, D(2025, 1, 1), D(2020, 1, 1)) == 0.0
        with pytest.raises(RuntimeError, match=UNKNOWN):
            curve._get_df(ctx, D(2025, 1, 1), vd.DCM.ACT_360)


@pytest.mark.parametrize("make_curve", [zero_curve, nss_curve], ids=["zero", "nss"])
def test_set_quotes_reaches_the_shared_instruments(make_curve, make_bill, ctx):
    late, early = make_bill(AUG29, 0.98, Q.PRICE), make_bill(MAY30, 0.99, Q.PRICE)
    curve = make_curve([late, early])
    # The zero curve hands quotes out in maturity order, the NSS curve in the order given.
    first = early if make_curve is zero_curve else late
    second = late if first is early else early
    curve._set_quotes([(0.05, Q.RATE)])
    assert (first.quote, first.quote_type) == (0.05, Q.RATE)
    assert second.quote_type == Q.PRICE

    with pytest.raises(ValueError, match="^Cannot set 3 quotes on a curve of 2 instruments$"):
        curve._set_quotes([(0.01, Q.RATE), (0.02, Q.RATE), (0.03, Q.RATE)])
    assert (first.quote, second.quote_type) == (0.05, Q.PRICE)


def test_too_many_quotes_leave_a_calibrated_zero_curve_alone(make_bill, ctx):
    instruments = [make_bill(MAY30, 0.99, Q.PRICE, notional=1.0), make_bill(AUG29, 0.98, Q.PRICE, notional=1.0)]
    curve = zero_curve(instruments)
    before = curve._get_df(ctx, D(2024, 7, 1), vd.DCM.ACT_360)
    with pytest.raises(ValueError):
        curve._set_quotes([(0.5, Q.PRICE)] * 3)
    # Still calibrated on the old quotes: the answer is the stored pillar.
    instruments[0]._set_quote(0.5, Q.PRICE)
    assert curve._get_df(ctx, D(2024, 7, 1), vd.DCM.ACT_360) == before


def test_zero_curve_of_bills(make_bill, ctx):
    curve = zero_curve([make_bill(AUG29, 0.98, Q.PRICE, notional=1.0), make_bill(MAY30, 0.99, Q.PRICE, notional=1.0)])
    assert curve._get_df(ctx, MARKET_DATE, vd.DCM.ACT_360) == 1.0
    assert curve._get_df(ctx, MAY30, vd.DCM.ACT_360) == 0.99
    assert curve._get_df(ctx, AUG29, vd.DCM.ACT_360) == 0.98
    # Linear in calendar days, product before division.
    assert curve._get_df(ctx, D(2024, 7, 14), vd.DCM.ACT_360) == 0.99 + ((0.98 - 0.99) * 45) / 91
    beyond = AUG29 + dt.timedelta(days=91)
    assert curve._get_df(ctx, beyond, vd.DCM.ACT_360) == pytest.approx(0.97, abs=1e-15)


def test_failed_zero_curve_calibration_leaves_the_curve_as_it_was(treasury_set, ctx):
    # A bill whose NaN price is stored at once, then a bond whose maturity pillar cannot be solved.
    instruments = [treasury_set[0], treasury_set[4]]
    # By number: a quote type read from an instrument follows its later quotes.
    good = [(inst.quote, Q(int(inst.quote_type))) for inst in instruments]
    curve = zero_curve(instruments, interpolation=rates.InterpolationType.LOGLINEAR)
    curve._set_quotes([(math.nan, Q.RATE)] * 2)
    for _ in range(2):
        with pytest.raises(RuntimeError) as failed:
            curve._get_df(ctx, D(2030, 1, 2), vd.DCM.ACT_365F)
        assert failed.value.__notes__ == ["Solver did not converge after 1000000.000000 iterations"]
        assert repr(curve).endswith("not calibrated)")

    curve._set_quotes(good)
    # A new curve over the same instruments, now quoted as they were.
    fresh = zero_curve(instruments, interpolation=rates.InterpolationType.LOGLINEAR)
    assert ([curve._get_df(ctx, d, vd.DCM.ACT_365F) for d in TENOR_DATES]
            == [fresh._get_df(ctx, d, vd.DCM.ACT_365F) for d in TENOR_DATES])


def test_zero_curve_calibrates_once_with_the_first_context(treasury_set, make_context):
    later = make_context(D(2024, 3, 15))
    first = zero_curve(treasury_set)
    first._get_df(make_context(), D(2024, 3, 4), vd.DCM.ACT_365F)
    reference = [first._get_df(later, d, vd.DCM.ACT_365F) for d in TENOR_DATES]
    fresh = zero_curve(treasury_set)
    assert [fresh._get_df(later, d, vd.DCM.ACT_365F) for d in TENOR_DATES] != reference


@pytest.mark.parametrize("discounting, to_rate", [
    (DT.CONTINUOUS, lambda d, t: -math.log(d) / t),
    (DT.SIMPLE, lambda d, t: math.exp(-math.log(d) / t) - 1),
])
def test_zero_curve_spot_rates(discounting, to_rate, treasury_set, ctx):
    curve = zero_curve(treasury_set, discounting, rates.InterpolationType.LOGLINEAR)
    for d in TENOR_DATES:
        t = vd.year_frac(MARKET_DATE, d, vd.DCM.ACT_365F)
        assert curve._get_spot_rate(ctx, d, vd.DCM.ACT_365F) == to_rate(curve._get_df(ctx, d, vd.DCM.ACT_365F), t)
    assert math.isnan(curve._get_spot_rate(ctx, MARKET_DATE, vd.DCM.ACT_365F))
    with pytest.raises(RuntimeError, match=PAST):
        curve._get_spot_rate(ctx, D(2024, 2, 1), vd.DCM.ACT_365F)
    # The year fraction comes first, so an unsupported day count fails even for a past date.
    for d in (D(2024, 2, 1), D(2030, 1, 1)):
        with pytest.raises(ValueError):
            curve._get_spot_rate(ctx, d, vd.DCM.ACT_ACT)
    assert curve._get_df(ctx, D(2030, 1, 2), vd.DCM.ACT_ACT) > 0


def test_unknown_discounting_type_fails_only_spot_rates_of_a_zero_curve(treasury_set, ctx):
    curve = zero_curve(treasury_set, DT(7))
    assert 0 < curve._get_df(ctx, D(2030, 1, 2), vd.DCM.ACT_365F) < 1
    with pytest.raises(RuntimeError, match="^Discounting Type: 7 is not supported$"):
        curve._get_spot_rate(ctx, D(2030, 1, 2), vd.DCM.ACT_365F)


def test_zero_curve_reprices_the_treasury_set(treasury_zero_curve, treasury_set, ctx):
    for inst in treasury_set:
        assert inst._z_spread(ctx, treasury_zero_curve) == pytest.approx(0.0, abs=1e-9)
    dfs = [treasury_zero_curve._get_df(ctx, d, vd.DCM.ACT_365F) for d in TENOR_DATES]
    assert all(1 > a > b > 0 for a, b in zip(dfs, dfs[1:]))


def test_zero_curve_unreachable_dates(make_bill, ctx):
    with pytest.raises(ValueError):
        zero_curve([make_bill(), None])
    bare = zero_curve([])
    assert bare._get_df(ctx, MARKET_DATE, vd.DCM.ACT_360) == 1.0
    with pytest.raises(RuntimeError, match="^Zero curve Z needs two pillars to extrapolate from$"):
        bare._get_df(ctx, MAY30, vd.DCM.ACT_360)


def test_nss_model_surface_and_formulas():
    model = rates.NielsonSiegelSvenssonModel(0.04, -0.01, 0.02, 0.01, 1.5, 8.0)
    attributes = ["beta0", "beta1", "beta2", "beta3", "tau1", "tau2"]
    assert [n for n in vars(rates.NielsonSiegelSvenssonModel) if n in attributes] == attributes
    model.tau2 = 9.0
    assert parameters(model) == (0.04, -0.01, 0.02, 0.01, 1.5, 9.0)
    for t in (0.25, 2.0, 30.0):
        r = model._spot_rate(t)
        assert model._df(t, DT.SIMPLE) == (1 / (1 + r)) ** t
        assert model._df(t, DT.CONTINUOUS) == pytest.approx(math.exp(-r * t), rel=1e-15)
    assert math.isnan(model._spot_rate(0.0))
    assert model._df(0.0, DT.SIMPLE) == 1.0
    assert math.isnan(model._df(0.0, DT.CONTINUOUS))
    with pytest.raises(RuntimeError, match="^Discounting Type: 7 is not supported$"):
        model._df(1.0, DT(7))
    flat = rates.NielsonSiegelSvenssonModel(0.035, 0.0, 0.0, 0.0, 1.0, 1.0)
    assert {flat._spot_rate(t) for t in (0.1, 1.0, 50.0)} == {0.035}


def test_nss_fit_of_the_treasury_set(treasury_nss_curve, treasury_set, ctx):
    assert parameters(treasury_nss_curve._get_model()) == TREASURY_NSS_START
    for d in TENOR_DATES:
        assert 0 < treasury_nss_curve._get_df(ctx, d, vd.DCM.ACT_365F) < 1
    fitted = treasury_nss_curve._get_model()
    assert parameters(fitted) != TREASURY_NSS_START
    for d in TENOR_DATES:
        t = vd.year_frac(MARKET_DATE, d, vd.DCM.ACT_365F)
        assert treasury_nss_curve._get_df(ctx, d, vd.DCM.ACT_365F) == fitted._df(t, DT.CONTINUOUS)
        assert treasury_nss_curve._get_spot_rate(ctx, d, vd.DCM.ACT_365F) == fitted._spot_rate(t)
    # A least-squares fit, not an exact one: each instrument within a few tenths of a point.
    assert all(abs(inst._z_spread(ctx, treasury_nss_curve)) < 0.005 for inst in treasury_set)

    fitted_parameters = parameters(fitted)
    fitted.beta0 = 1.0
    assert parameters(treasury_nss_curve._get_model()) == fitted_parameters
    with pytest.raises(ValueError):
        treasury_nss_curve._set_quotes([(0.05, Q.RATE)] * 12)
    assert parameters(treasury_nss_curve._get_model()) == fitted_parameters
    treasury_nss_curve._set_quotes([])
    assert parameters(treasury_nss_curve._get_model()) == (0.0, 0.0, 0.0, 0.0, 1.0, 1.0)


def test_nss_fit_values_flows_as_of_the_curve_date(treasury_set, make_context):
    on_curve_date, later = nss_curve(treasury_set), nss_curve(treasury_set)
    on_curve_date._get_df(make_context(), D(2030, 1, 2), vd.DCM.ACT_365F)
    later._get_df(make_context(D(2024, 6, 3)), D(2030, 1, 2), vd.DCM.ACT_365F)
    assert parameters(later._get_model()) == parameters(on_curve_date._get_model())


def test_nss_model_given_is_copied(treasury_set):
    model = rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START)
    curve = rates.NSSBondCurve("N", MARKET_DATE, model, treasury_set, [1.0] * 11, DT.CONTINUOUS)
    model.beta0 = 9.0
    assert parameters(curve._get_model()) == TREASURY_NSS_START
    assert curve._get_model() is not curve._get_model()


@pytest.mark.parametrize("case, status", [("five instruments", "0: it refused its inputs"),
                                          ("no evaluations", "0: it refused its inputs"),
                                          ("zero weights", "4: it stopped on the gradient test"),
                                          ("parameter-step stop", "2: it stopped on the parameter-step test")])
def test_nss_fit_failures(case, status, treasury_set, make_context):
    ctx = make_context(calibration_config=core.CalibrationConfig(0, 1e-6)) if case == "no evaluations" \
        else make_context()
    instruments = treasury_set[:5] if case == "five instruments" else treasury_set
    weights = [0.0] * 11 if case == "zero weights" else None
    # From this start the solver stops on a small parameter step (status 2), which is no success.
    start = (0.05, 0.02, 0.02, 0.01, 3.0, 2.0) if case == "parameter-step stop" else TREASURY_NSS_START
    curve = nss_curve(instruments, start, weights)
    for _ in range(2):
        with pytest.raises(RuntimeError, match=exact_message("Calibration failed!")) as failure:
            curve._get_spot_rate(ctx, D(2030, 1, 2), vd.DCM.ACT_365F)
        assert parameters(curve._get_model()) == start
    # The note says why, and how far the fit got when it ran at all.
    [note] = failure.value.__notes__
    assert note.startswith(f"The fit of curve N ended with optimiser status {status}")
    assert ("cost (sum of squared weighted price errors)" in note) == (not status.startswith("0"))


def test_nss_curve_needs_a_weight_per_instrument(treasury_set):
    with pytest.raises(ValueError, match="^NSSBondCurve needs one weight per instrument: 10 weights for 11"):
        nss_curve(treasury_set, weights=[1.0] * 10)
    nss_curve(treasury_set, weights=[1.0] * 12)


def test_nss_curve_date_checks(treasury_nss_curve, ctx):
    with pytest.raises(RuntimeError, match=UNKNOWN):
        treasury_nss_curve._get_df(ctx, D(2024, 2, 1), vd.DCM.ACT_365F)
    with pytest.raises(RuntimeError, match=PAST):
        treasury_nss_curve._get_spot_rate(ctx, D(2024, 2, 1), vd.DCM.ACT_365F)
    for read in (treasury_nss_curve._get_df, treasury_nss_curve._get_spot_rate):
        with pytest.raises(ValueError):
            read(ctx, D(2030, 1, 2), vd.DCM.ACT_ACT)


def test_nss_unknown_discounting_type_fails_the_fit(treasury_set, ctx):
    curve = nss_curve(treasury_set, discounting=DT(7))
    for read in (curve._get_df, curve._get_spot_rate):
        with pytest.raises(RuntimeError, match="^Discounting Type: 7 is not supported$"):
            read(ctx, D(2030, 1, 2), vd.DCM.ACT_365F)
