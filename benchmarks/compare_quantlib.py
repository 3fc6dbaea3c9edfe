"""Side-by-side timings of vandrel and QuantLib's Python bindings on the same work (run by hand).

Not a test and never run by the test suites or CI. QuantLib is an optional benchmark dependency
(the `bench` extra); in the project venv made by `bash scripts/setup.sh`:

    .venv/bin/python -m pip install "QuantLib==1.44"      # or: pip install ".[bench]"
    .venv/bin/python benchmarks/compare_quantlib.py [--repeat N] [--workload NAME ...]

Both libraries run in this one process on the same market: Friday 2024-03-01, a calendar with
Saturday and Sunday off and no holidays (QuantLib `WeekendsOnly`), zero settlement lag, bonds with
semiannual coupons on ACT/365F whose coupon dates are the dated date plus whole multiples of six
months (unadjusted; payments move to the following business day), bills on ACT/360, and a
discount-factor curve bootstrapped log-linearly (vandrel `ZeroCurve` with LOGLINEAR, QuantLib
`PiecewiseLogLinearDiscount` with bond helpers, extrapolation on). Each side gets its inputs in its
own form, made before the timing (`datetime.date` for vandrel, `ql.Date` for QuantLib).

The workloads, and what each times on both sides:
- year fractions: 200,000 calls on prepared date pairs;
- bond construction + yield: building 2,000 bonds from their terms and the STREET yield (vandrel) or
  semiannually compounded yield (QuantLib) of each from its clean price;
- yield (built bonds): a second yield of each of 2,000 bonds built before the timing;
- z-spread: 2,000 bonds (built before) over a curve bootstrapped before;
- bootstrap + 360 dfs: building 4 bills and 26 bonds, the curve on them, and its discount factors
  at the next 360 monthly dates (the bootstrap runs on the first);
- NSS fit: a Nelson-Siegel-Svensson curve fitted to 20 bonds built before;
- risk: duration and DV01 of 500 bonds (built before) over a curve bootstrapped before, "cold"
  and "warm" as described below.

Every workload first runs once untimed on each side; those results are checked against each other
(the tolerances below), so that the times compare the same work. After one garbage collection each
side runs `--repeat` times, alternating, with the collector off; the table shows the median and
the minimum and the ratio QuantLib / vandrel of the medians of this run.

How vandrel's conventions map onto QuantLib's, and the tolerances:

- Year fractions: ACT/365F and ACT/360 alternately (`vd.year_frac` against
  `DayCounter.yearFraction`); equal to 1e-15.
- Bills are quoted by discount rate d; their price 1 - d * ACT/360(settlement, maturity) is the
  clean price of a QuantLib `ZeroCouponBond` in the curve's `BondHelper`.
- Bonds are quoted by clean price. Their cash flows are the same on both sides (checked: payment
  dates, and amounts to 1e-9 of face, vandrel's first flow holding the accrued interest that
  QuantLib's first coupon also pays; accrued interest to 1e-12). vandrel's STREET yield counts
  every whole period as exactly half a year on the unadjusted coupon dates, the part left of the
  current period as 2 * ACT/365F(settlement, next coupon date) periods, and every coupon as c / 2;
  QuantLib's yield (compounded semiannually, the bond's ACT/365F) discounts each cash flow over
  actual days / 365 to its payment date, which a weekend moves. The conventions differ most on
  short bonds whose coupon dates fall on weekends: yields agree to 3e-4 (3 bp), and their median
  difference is below 3e-5.
- Bootstrapped discount factors agree to 1e-9 (vandrel solves each maturity pillar until the
  price is within 1e-9, QuantLib to 1e-12).
- Z-spread: vandrel's spread is added to the discount factors, QuantLib's (`BondFunctions.zSpread`,
  continuous) to the zero rates, so the two spreads differ; both sides solve for the spread that
  reprices the bond's cash flows over the curve to its dirty price (vandrel's Newton search, to
  1e-9 in price; QuantLib's, to 1e-10 in spread). The check reprices both: vandrel's flows at
  QuantLib's discount factors plus vandrel's spread, and QuantLib's bond at its own spread, each
  within 1e-8 of the same dirty price.
- Risk: vandrel's duration re-quotes every curve instrument at its own rate (a bill's discount
  rate, a bond's STREET yield) plus and minus 1bp, bootstraps both shocked curves, solves the
  bond's z-spread over the base curve and values the bond over the shocked curves with that spread
  held: (PV down - PV up) / (clean price * 2bp); DV01 is notional * clean price * duration * 1bp
  (vandrel's `_dv01` computes its own duration again). QuantLib does the same: bills re-quoted at
  discount rate +-1bp, bonds at the clean price of their QuantLib yield +-1bp, two curves rebuilt,
  and per bond its z-spread over the base curve and its two shocked clean prices at that spread
  (DV01 from the same figures, as a QuantLib user would). The shocked curves differ by up to about
  1e-6 in discount factor, since a 1bp move of yield moves the price by slightly different amounts
  under the two yield conventions, and QuantLib's spread moves zero rates rather than discount
  factors, which changes its durations by about spread x maturity; with the risk bonds quoted
  within a few basis points of the curve, durations and DV01s agree to 5e-3 relative, and to 1e-3
  in the median. "cold": the +-1bp curves are built inside the timing (a fresh
  `RiskYieldCurveSet` asked for both shocks by `_get_parallel_curve(+-0.0001, ctx)`, which
  builds and keeps them; QuantLib builds both curves); "warm": built before it (the set warmed
  the same way before the timing; QuantLib's two curves built and bootstrapped before).
  "unwarmed set" (no target; for reference): every `_duration` and `_dv01` call is handed a fresh
  set that was never asked for the shocks. A risk measure works on its own copy of the set it is
  given and keeps nothing it builds, so each such call re-quotes and bootstraps both shocked curves
  again (four bootstraps per bond here, against QuantLib's two in all): asking the set for the
  shocks first, as "cold" does, is how the shocked curves are built once.
- NSS: 20 bonds quoted at the prices of a known Nelson-Siegel-Svensson curve plus Gaussian noise of
  0.001 per unit of face. vandrel's Levenberg-Marquardt fit and QuantLib's `FittedBondDiscountCurve`
  with `SvenssonFitting` (unit weights, its default simplex, accuracy 1e-10, at most 10000
  evaluations) start from the same parameters and minimise the same squared price errors. Six
  parameters are weakly determined by 20 prices, so the two optimisers stop at different
  parameters: the check is that the fits' RMS price errors agree to 10% and their discount factors
  at 1 to 30 years to 3e-3. (With less noise QuantLib's simplex, and its Levenberg-Marquardt too,
  stop at fits several times worse than vandrel's, so the fits would not be comparable.)
"""

import argparse
import datetime as dt
import gc
import math
import os
import platform
import random
import statistics
import time
from importlib import metadata

import QuantLib as ql

import vandrel
from vandrel import core, rates
from vandrel import date as vd

MARKET_DATE = dt.date(2024, 3, 1)
CAL = "WEEKENDS"
DC_BOND = ql.Actual365Fixed()
DC_BILL = ql.Actual360()
QL_CALENDAR = ql.WeekendsOnly()
LAG = vd.Tenor("0D")
SIX_MONTHS = vd.Tenor("6M")
SHOCK = 0.0001

# (months to maturity from 2024-03-15 for the curve's bonds, the 15th moved to a weekday)
CURVE_BOND_MONTHS = [18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 108, 120, 132, 144, 156, 180, 204, 240,
                     264, 300, 324, 360]
CURVE_BILLS = [(dt.date(2024, 2, 1), dt.date(2024, 4, 4), 0.0528), (dt.date(2023, 12, 7), dt.date(2024, 6, 6), 0.0525),
               (dt.date(2023, 9, 7), dt.date(2024, 9, 5), 0.0515), (dt.date(2024, 2, 22), dt.date(2025, 2, 20), 0.0490)]
NSS_START = (0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
NSS_TRUE = (0.045, 0.008, -0.01, 0.012, 1.5, 9.0)

TARGETS = {
    "year fractions": 6, "bond construction + yield": 10, "yield (built bonds)": 10, "z-spread": 10,
    "bootstrap + 360 dfs": 5, "NSS fit": 50, "risk, shocked curves cold": 3, "risk, shocked curves warm": 3,
    "risk, unwarmed set": None,
}


# --- the market, as plain data -----------------------------------------------------------------


def add_months(day, months):
    index = day.year * 12 + day.month - 1 + months
    return dt.date(index // 12, index % 12 + 1, day.day)


def following(day):
    while day.weekday() >= 5:
        day += dt.timedelta(days=1)
    return day


def true_zero_rate(t):
    """The smooth curve the quotes come from."""
    return 0.043 + 0.009 * math.exp(-t / 1.5) - 0.004 * (1 - math.exp(-t / 6)) + 0.0002 * t


def true_df(day):
    t = (day - MARKET_DATE).days / 365
    return math.exp(-true_zero_rate(t) * t)


def nss_df(day):
    """The Nelson-Siegel-Svensson curve (NSS_TRUE) the fitted bonds' quotes come from."""
    t = (day - MARKET_DATE).days / 365
    b0, b1, b2, b3, tau1, tau2 = NSS_TRUE
    x1, x2 = t / tau1, t / tau2
    term1 = (1 - math.exp(-x1)) / x1
    rate = b0 + b1 * term1 + b2 * (term1 - math.exp(-x1)) + b3 * ((1 - math.exp(-x2)) / x2 - math.exp(-x2))
    return math.exp(-rate * t)


class BondTerms:
    """A bond's terms and clean-price quote (per unit of face)."""

    def __init__(self, dated, maturity, coupon, clean):
        self.dated, self.maturity, self.coupon, self.clean = dated, maturity, coupon, clean

    @classmethod
    def priced(cls, dated, maturity, coupon, price_noise=0.0, df=true_df):
        terms = cls(dated, maturity, coupon, 0.0)
        keys = [dated]
        while keys[-1] < maturity:
            keys.append(add_months(dated, 6 * len(keys)))
        dirty = df(following(maturity))
        for start, end in zip(keys, keys[1:]):
            if end > MARKET_DATE:
                dirty += coupon * (end - start).days / 365 * df(following(end))
        previous = max(k for k in keys if k <= MARKET_DATE)
        terms.clean = round(dirty - coupon * (MARKET_DATE - previous).days / 365 + price_noise, 6)
        return terms


def last_coupon_date(maturity):
    """The last date maturity - 6k months on or before the market date."""
    k = 1
    while add_months(maturity, -6 * k) > MARKET_DATE:
        k += 1
    return add_months(maturity, -6 * k)


def curve_bond_terms():
    bonds = []
    for months in CURVE_BOND_MONTHS:
        maturity = following(add_months(dt.date(2024, 3, 15), months))
        coupon = round(0.035 + 0.00005 * months, 4)
        bonds.append(BondTerms.priced(last_coupon_date(maturity), maturity, coupon))
    return bonds


def random_bond_terms(count, seed, price_noise, df=true_df):
    rng = random.Random(seed)
    bonds = []
    for _ in range(count):
        maturity = add_months(dt.date(2024, 3, rng.randint(2, 28)), rng.randint(12, 358))
        coupon = round(rng.uniform(0.01, 0.065), 5)
        bonds.append(BondTerms.priced(last_coupon_date(maturity), maturity, coupon, rng.gauss(0.0, price_noise), df))
    return bonds


# --- building each side's objects -----------------------------------------------------------------


def qdate(day):
    return ql.Date(day.day, day.month, day.year)


def v_context():
    return core.EvaluationContext(MARKET_DATE, {CAL: vd.HolidayCalendar()}, core.CalibrationConfig(10000, 1e-6),
                                  rates.BondRefDataConfig({}, {}))


def v_bond(terms):
    return rates.Bond("T", "USD", terms.dated, terms.dated, terms.maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_365F, CAL,
                      terms.clean, terms.coupon, rates.QuoteType.CLEAN_PRICE, 1.0, LAG, SIX_MONTHS, rates.STREET)


def v_bill(issue, maturity, rate):
    return rates.Bill("T", "USD", issue, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_360, CAL, rate, rates.QuoteType.RATE,
                      1.0, LAG)


def q_bond(dated, maturity, coupon):
    schedule = ql.Schedule(dated, maturity, ql.Period(6, ql.Months), QL_CALENDAR, ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Forward, False)
    return ql.FixedRateBond(0, 100.0, schedule, [coupon], DC_BOND, ql.Following)


def q_bill(maturity):
    return ql.ZeroCouponBond(0, QL_CALENDAR, 100.0, maturity, ql.Following)


def q_bill_price(maturity, rate):
    """Per 100, from the discount rate (settlement is the market date, past every bill's issue)."""
    return 100.0 * (1.0 - rate * DC_BILL.yearFraction(ql.Settings.instance().evaluationDate, maturity))


def q_yield(bond, clean):
    price = ql.BondPrice(100.0 * clean, ql.BondPrice.Clean)
    return bond.bondYield(price, DC_BOND, ql.Compounded, ql.Semiannual, ql.Date(), 1e-10, 100, 0.05)


class Market:
    """Both sides' inputs, in each side's own form."""

    def __init__(self):
        self.curve_bonds = curve_bond_terms()
        self.v_bill_args = CURVE_BILLS
        self.q_bill_args = [(qdate(maturity), rate) for _, maturity, rate in CURVE_BILLS]
        self.q_bond_args = [(qdate(s.dated), qdate(s.maturity), s.coupon, s.clean) for s in self.curve_bonds]
        self.df_dates = [add_months(MARKET_DATE, k) for k in range(1, 361)]
        self.q_df_dates = [qdate(d) for d in self.df_dates]
        self.many = random_bond_terms(2000, 7, 0.004)
        self.risk = random_bond_terms(500, 11, 0.0004)
        self.nss = random_bond_terms(20, 13, 0.001, nss_df)

    def v_curve(self, ctx):
        instruments = [v_bill(*args) for args in self.v_bill_args]
        instruments += [v_bond(terms) for terms in self.curve_bonds]
        return rates.ZeroCurve("UST", MARKET_DATE, instruments, rates.CONTINUOUS, rates.LOGLINEAR, rates.LOGLINEAR)

    def q_curve(self, bill_prices=None, bond_prices=None):
        """Bills at the given prices per 100 (else from their rates), bonds at the given clean prices per 100."""
        helpers = []
        for index, (maturity, rate) in enumerate(self.q_bill_args):
            price = bill_prices[index] if bill_prices else q_bill_price(maturity, rate)
            helpers.append(ql.BondHelper(ql.QuoteHandle(ql.SimpleQuote(price)), q_bill(maturity)))
        for index, (dated, maturity, coupon, clean) in enumerate(self.q_bond_args):
            price = bond_prices[index] if bond_prices else 100.0 * clean
            helpers.append(ql.BondHelper(ql.QuoteHandle(ql.SimpleQuote(price)), q_bond(dated, maturity, coupon)))
        curve = ql.PiecewiseLogLinearDiscount(ql.Settings.instance().evaluationDate, helpers, DC_BOND)
        curve.enableExtrapolation()
        return curve

    def q_shocked_curves(self):
        """The curves with every instrument re-quoted at its rate +-1bp, built (not yet bootstrapped)."""
        bonds = [q_bond(dated, maturity, coupon) for dated, maturity, coupon, _ in self.q_bond_args]
        yields = [q_yield(bond, args[3]) for bond, args in zip(bonds, self.q_bond_args)]
        curves = []
        for shock in (SHOCK, -SHOCK):
            bill_prices = [q_bill_price(maturity, rate + shock) for maturity, rate in self.q_bill_args]
            bond_prices = [ql.BondFunctions.cleanPrice(bond, y + shock, DC_BOND, ql.Compounded, ql.Semiannual)
                           for bond, y in zip(bonds, yields)]
            curves.append(self.q_curve(bill_prices, bond_prices))
        return curves


# --- the workloads: (vandrel callable, QuantLib callable, check(v_result, q_result)) -------------------


def close(a, b, tol, what, relative=False):
    scale = max(abs(a), abs(b)) if relative else 1.0
    if not abs(a - b) <= tol * scale:
        raise AssertionError(f"{what}: vandrel {a!r} and QuantLib {b!r} differ by more than {tol}")


def check_flows(v_flows, q_bond):
    """vandrel's flows against QuantLib's cash flows after settlement, the redemption joined to the last coupon."""
    q_flows = {}
    for flow in q_bond.cashflows():
        if flow.date() > q_bond.settlementDate():
            q_flows[flow.date()] = q_flows.get(flow.date(), 0.0) + flow.amount() / 100.0
    if [qdate(day) for day, _, _ in v_flows] != list(q_flows):
        raise AssertionError(f"payment dates differ: {v_flows} and {q_flows}")
    for (_, _, amount), q_amount in zip(v_flows, q_flows.values()):
        close(amount, q_amount, 1e-9, "cash flow")


def check_yields(v, q):
    for a, b in zip(v, q):
        close(a, b, 3e-4, "yield")
    median = statistics.median(abs(a - b) for a, b in zip(v, q))
    if median > 3e-5:
        raise AssertionError(f"yields differ by {median} in the median")


def workload_year_fractions(market):
    rng = random.Random(3)
    pairs = []
    for _ in range(100_000):
        start = MARKET_DATE + dt.timedelta(days=rng.randint(-3000, 3000))
        pairs.append((start, start + dt.timedelta(days=rng.randint(0, 11000))))
    v_args = [(a, b, dcm) for a, b in pairs for dcm in (vd.DCM.ACT_365F, vd.DCM.ACT_360)]
    q_args = [(qdate(a), qdate(b), dc) for a, b in pairs for dc in (DC_BOND, DC_BILL)]
    year_frac = vd.year_frac

    def run_v():
        return [year_frac(a, b, dcm) for a, b, dcm in v_args]

    def run_q():
        return [dc.yearFraction(a, b) for a, b, dc in q_args]

    def check(v, q):
        for a, b in zip(v, q):
            close(a, b, 1e-15, "year fraction")

    return run_v, run_q, check


def workload_yields(market):
    ctx = v_context()
    v_args = [(s.dated, s.maturity, s.coupon, s.clean) for s in market.many]
    q_args = [(qdate(s.dated), qdate(s.maturity), s.coupon, s.clean) for s in market.many]
    Bond, FOLLOWING, ACT_365F, CLEAN_PRICE, STREET = rates.Bond, vd.BDC.FOLLOWING, vd.DCM.ACT_365F, \
        rates.QuoteType.CLEAN_PRICE, rates.STREET
    built = {}

    def run_v():
        bonds = [Bond("T", "USD", dated, dated, maturity, FOLLOWING, ACT_365F, CAL, clean, coupon, CLEAN_PRICE, 1.0,
                      LAG, SIX_MONTHS, STREET) for dated, maturity, coupon, clean in v_args]
        built["v"] = bonds
        return [bond._yield(ctx) for bond in bonds]

    def run_q():
        bonds = [q_bond(dated, maturity, coupon) for dated, maturity, coupon, _ in q_args]
        built["q"] = bonds
        return [q_yield(bond, args[3]) for bond, args in zip(bonds, q_args)]

    def check(v, q):
        check_yields(v, q)
        for bond, qb in list(zip(built["v"], built["q"]))[:200]:
            close(bond._accrued_interests(ctx), qb.accruedAmount() / 100.0, 1e-12, "accrued interest")
            check_flows(bond._flows(ctx), qb)

    return run_v, run_q, check


def workload_second_yields(market):
    ctx = v_context()
    v_bonds = [v_bond(s) for s in market.many]
    q_bonds = [q_bond(qdate(s.dated), qdate(s.maturity), s.coupon) for s in market.many]
    for bond in v_bonds:
        bond._yield(ctx)
    cleans = [s.clean for s in market.many]

    def run_v():
        return [bond._yield(ctx) for bond in v_bonds]

    def run_q():
        return [q_yield(bond, clean) for bond, clean in zip(q_bonds, cleans)]

    return run_v, run_q, check_yields


def workload_z_spreads(market):
    ctx = v_context()
    v_curve = market.v_curve(ctx)
    v_curve._get_df(ctx, MARKET_DATE, vd.DCM.ACT_365F)
    q_curve = market.q_curve()
    q_curve.discount(1.0)
    v_bonds = [v_bond(s) for s in market.many]
    q_bonds = [q_bond(qdate(s.dated), qdate(s.maturity), s.coupon) for s in market.many]
    cleans = [s.clean for s in market.many]
    zspread, Clean, Continuous, Annual = ql.BondFunctions.zSpread, ql.BondPrice.Clean, ql.Continuous, ql.Annual

    def run_v():
        return [bond._z_spread(ctx, v_curve) for bond in v_bonds]

    def run_q():
        return [zspread(bond, ql.BondPrice(100.0 * clean, Clean), q_curve, DC_BOND, Continuous, Annual)
                for bond, clean in zip(q_bonds, cleans)]

    def check(v, q):
        for bond, qb, v_spread, q_spread in zip(v_bonds, q_bonds, v, q):
            dirty = bond._dirty_price(ctx)
            v_value = sum((q_curve.discount(qdate(day)) + v_spread) * amount for day, _, amount in bond._flows(ctx))
            close(v_value, dirty, 1e-8, "vandrel's z-spread repriced")
            q_value = ql.BondFunctions.dirtyPrice(qb, q_curve, q_spread, DC_BOND, Continuous, Annual) / 100.0
            close(q_value, dirty, 1e-8, "QuantLib's z-spread repriced")

    return run_v, run_q, check


def workload_bootstrap(market):
    ctx = v_context()
    ACT_365F = vd.DCM.ACT_365F

    def run_v():
        curve = market.v_curve(ctx)
        return [curve._get_df(ctx, day, ACT_365F) for day in market.df_dates]

    def run_q():
        curve = market.q_curve()
        return [curve.discount(day) for day in market.q_df_dates]

    def check(v, q):
        for a, b in zip(v, q):
            close(a, b, 1e-9, "discount factor")

    return run_v, run_q, check


def workload_nss(market):
    ctx = v_context()
    v_bonds = [v_bond(s) for s in market.nss]
    q_helpers = [ql.BondHelper(ql.QuoteHandle(ql.SimpleQuote(100.0 * s.clean)),
                               q_bond(qdate(s.dated), qdate(s.maturity), s.coupon)) for s in market.nss]
    today = ql.Settings.instance().evaluationDate
    horizon = qdate(dt.date(2054, 3, 1))
    fitted = {}

    def run_v():
        curve = rates.NSSBondCurve("NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*NSS_START), v_bonds,
                                   [1.0] * len(v_bonds), rates.CONTINUOUS)
        curve._get_df(ctx, dt.date(2054, 3, 1), vd.DCM.ACT_365F)
        fitted["v"] = curve
        return curve._get_model()

    def run_q():
        fitting = ql.SvenssonFitting(ql.Array([1.0] * len(q_helpers)))
        curve = ql.FittedBondDiscountCurve(today, q_helpers, DC_BOND, fitting, 1e-10, 10000, ql.Array(NSS_START))
        curve.enableExtrapolation()
        curve.discount(horizon)
        fitted["q"] = curve
        return curve

    def rms_error(df):
        errors = []
        for bond in v_bonds:
            value = sum(df(day) * amount for day, _, amount in bond._flows(ctx))
            errors.append(value - bond._dirty_price(ctx))
        return math.sqrt(sum(e * e for e in errors) / len(errors))

    def check(v, q):
        v_curve, q_curve = fitted["v"], fitted["q"]
        for years in range(1, 31):
            day = add_months(MARKET_DATE, 12 * years)
            close(v_curve._get_df(ctx, day, vd.DCM.ACT_365F), q_curve.discount(qdate(day)), 3e-3, "NSS discount factor")
        v_rms = rms_error(lambda day: v_curve._get_df(ctx, day, vd.DCM.ACT_365F))
        q_rms = rms_error(lambda day: q_curve.discount(qdate(day)))
        close(v_rms, q_rms, 0.1, "NSS fit RMS price error", relative=True)

    return run_v, run_q, check


def workload_risk(market, warm, warm_inside=True):
    ctx = v_context()
    v_curve = market.v_curve(ctx)
    v_curve._get_df(ctx, MARKET_DATE, vd.DCM.ACT_365F)
    q_curve = market.q_curve()
    q_curve.discount(1.0)
    v_bonds = [v_bond(s) for s in market.risk]
    q_bonds = [q_bond(qdate(s.dated), qdate(s.maturity), s.coupon) for s in market.risk]
    cleans = [s.clean for s in market.risk]
    zspread, clean_price, BondPrice, Clean = ql.BondFunctions.zSpread, ql.BondFunctions.cleanPrice, ql.BondPrice, \
        ql.BondPrice.Clean
    Continuous, Annual = ql.Continuous, ql.Annual
    RiskYieldCurveSet = rates.RiskYieldCurveSet
    warm_set = RiskYieldCurveSet(v_curve)
    q_warm_curves = market.q_shocked_curves()
    if warm:
        for shock in (SHOCK, -SHOCK):
            warm_set._get_parallel_curve(shock, ctx)
        for curve in q_warm_curves:
            curve.discount(1.0)
    def run_v():
        risk_set = warm_set if warm else RiskYieldCurveSet(v_curve)
        if not warm and warm_inside:
            for shock in (SHOCK, -SHOCK):
                risk_set._get_parallel_curve(shock, ctx)
        return [(bond._duration(risk_set, ctx), bond._dv01(risk_set, ctx)) for bond in v_bonds]

    def run_q():
        up, dn = q_warm_curves if warm else market.q_shocked_curves()
        results = []
        for bond, clean in zip(q_bonds, cleans):
            spread = zspread(bond, BondPrice(100.0 * clean, Clean), q_curve, DC_BOND, Continuous, Annual)
            up_price = clean_price(bond, up, spread, DC_BOND, Continuous, Annual)
            dn_price = clean_price(bond, dn, spread, DC_BOND, Continuous, Annual)
            duration = (dn_price - up_price) / (100.0 * clean * 2 * SHOCK)
            results.append((duration, clean * duration * SHOCK))
        return results

    def check(v, q):
        for index, what in enumerate(("duration", "DV01")):
            v_values, q_values = [pair[index] for pair in v], [pair[index] for pair in q]
            for a, b in zip(v_values, q_values):
                close(a, b, 5e-3, what, relative=True)
            median = statistics.median(abs(a - b) / abs(a) for a, b in zip(v_values, q_values))
            if median > 1e-3:
                raise AssertionError(f"{what}s differ by {median} relative in the median")

    return run_v, run_q, check


# --- running and reporting -----------------------------------------------------------------------


def timed(call):
    """Seconds of one call with the garbage collector off (as timeit runs; a collection just before
    would evict the caches and slow a short call by more than it takes)."""
    gc.disable()
    try:
        start = time.perf_counter()
        call()
        return time.perf_counter() - start
    finally:
        gc.enable()


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def machine_lines():
    try:
        v_version = metadata.version("vandrel")
    except metadata.PackageNotFoundError:
        v_version = "not installed"
    return [f"CPU: {cpu_model()}, {os.cpu_count()} logical cores; {platform.system()} {platform.release()}",
            f"Python {platform.python_version()} ({platform.python_implementation()}); vandrel {v_version} "
            f"(module {vandrel.__version__}, {vandrel.__file__}); QuantLib {ql.__version__}"]


WORKLOADS = {
    "year fractions": workload_year_fractions,
    "bond construction + yield": workload_yields,
    "yield (built bonds)": workload_second_yields,
    "z-spread": workload_z_spreads,
    "bootstrap + 360 dfs": workload_bootstrap,
    "NSS fit": workload_nss,
    "risk, shocked curves cold": lambda market: workload_risk(market, warm=False),
    "risk, shocked curves warm": lambda market: workload_risk(market, warm=True),
    "risk, unwarmed set": lambda market: workload_risk(market, warm=False, warm_inside=False),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=7, help="timed runs per side and workload (default 7)")
    parser.add_argument("--workload", action="append", choices=list(WORKLOADS), help="run only this one (repeatable)")
    args = parser.parse_args()

    ql.Settings.instance().evaluationDate = qdate(MARKET_DATE)
    market = Market()
    for line in machine_lines():
        print(line)
    print(f"{args.repeat} timed runs per side after one checked run; times in ms\n")
    header = (f"{'workload':<28} {'vandrel med':>11} {'min':>9} {'QuantLib med':>12} {'min':>9} "
              f"{'QL/vandrel':>10} {'target':>7}")
    print(header)
    print("-" * len(header))
    for name, workload in WORKLOADS.items():
        if args.workload and name not in args.workload:
            continue
        run_v, run_q, check = workload(market)
        check(run_v(), run_q())
        gc.collect()
        v_times, q_times = [], []
        for _ in range(args.repeat):
            v_times.append(timed(run_v))
            q_times.append(timed(run_q))
        v_med, q_med = statistics.median(v_times), statistics.median(q_times)
        ratio = q_med / v_med
        target = TARGETS[name]
        verdict = "     -" if target is None else f"{target:>5}x {'ok' if ratio >= target else 'below'}"
        print(f"{name:<28} {1e3 * v_med:11.2f} {1e3 * min(v_times):9.2f} {1e3 * q_med:12.2f} "
              f"{1e3 * min(q_times):9.2f} {ratio:10.2f} {verdict}", flush=True)


if __name__ == "__main__":
    main()
