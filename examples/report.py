"""Curve and risk report for a treasury-like market.

Builds a bootstrapped zero curve and a fitted Nelson-Siegel-Svensson curve from four bills and
seven bonds out to 30 years, then prints each instrument's price, yield, z-spread over the zero
curve, duration, convexity and DV01, and both curves at the standard tenors.
"""

import datetime as dt

from vandrel import core, rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
MARKET_DATE = D(2024, 3, 1)
CALENDAR = "US-GOVT"
SETTLEMENT = vd.Tenor("2D")

# Bills: issue, maturity, discount rate (ACT/360).
BILLS = [
    (D(2023, 10, 5), D(2024, 4, 4), 0.0528),
    (D(2024, 2, 29), D(2024, 5, 30), 0.0525),
    (D(2024, 2, 29), D(2024, 8, 29), 0.0515),
    (D(2024, 2, 22), D(2025, 2, 20), 0.0490),
]
# Semi-annual bonds (ACT/365F, street convention): dated date, maturity, coupon, quote, quote type.
BONDS = [
    (D(2024, 1, 15), D(2026, 1, 15), 0.04250, 0.0460, Q.RATE),
    (D(2024, 2, 15), D(2027, 2, 15), 0.04125, 0.0445, Q.RATE),
    (D(2024, 2, 15), D(2029, 2, 15), 0.04000, 0.0425, Q.RATE),
    (D(2024, 1, 15), D(2031, 1, 15), 0.04000, 0.0427, Q.RATE),
    (D(2024, 2, 15), D(2034, 2, 15), 0.04000, 0.9823, Q.CLEAN_PRICE),
    (D(2024, 2, 15), D(2044, 2, 15), 0.04500, 0.0452, Q.RATE),
    (D(2023, 8, 15), D(2053, 8, 15), 0.04125, 0.9613, Q.CLEAN_PRICE),
]
# Where the least-squares fit starts: beta0..beta3, tau1, tau2.
NSS_START = (0.04, 0.01, 0.0, 0.0, 1.0, 5.0)
TENORS = ["1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y", "30Y"]
FACE = 1_000_000  # DV01 is shown for this face amount


def make_instruments():
    """Instruments at unit notional, so prices, values and risk share one scale."""
    bills = [rates.Bill("Treasury", "USD", issue, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_360, CALENDAR, rate,
                        Q.RATE, 1.0, SETTLEMENT) for issue, maturity, rate in BILLS]
    bonds = [rates.Bond("Treasury", "USD", dated, dated, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_365F, CALENDAR, quote,
                        coupon, quote_type, 1.0, SETTLEMENT, vd.Tenor("6M"), rates.STREET)
             for dated, maturity, coupon, quote, quote_type in BONDS]
    return bills, bonds


def print_table(title, header, rows):
    print(title)
    print(header)
    print("-" * len(header))
    for row in rows:
        print(row)
    print()


def instrument_rows(bills, bonds, ctx):
    """(instrument, label, reference price): a bill's price, a bond's clean price."""
    for bill in bills:
        yield bill, f"Bill {bill.maturity_date:%Y-%m-%d}", bill._price(ctx)
    for bond in bonds:
        yield bond, f"{100 * bond.coupon_rate:.3f}% {bond.maturity_date:%Y-%m-%d}", bond._clean_price(ctx)


def main() -> None:
    ctx = core.EvaluationContext(MARKET_DATE, {CALENDAR: vd.HolidayCalendar()}, core.CalibrationConfig(10000, 1e-6),
                                 rates.BondRefDataConfig({}, {}))
    bills, bonds = make_instruments()
    instruments = bills + bonds
    zero_curve = rates.ZeroCurve("UST", MARKET_DATE, instruments, rates.CONTINUOUS, rates.LOGLINEAR, rates.LOGLINEAR)
    nss_curve = rates.NSSBondCurve("UST-NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*NSS_START), instruments,
                                   [1.0] * len(instruments), rates.CONTINUOUS)
    risk_set = rates.RiskYieldCurveSet(zero_curve)
    # Asking the set for both shocks once lets every risk call reuse the shocked curves.
    for shock in (0.0001, -0.0001):
        risk_set._get_parallel_curve(shock, ctx)

    settles = instruments[0]._get_settlement_date(ctx)
    print(f"vandrel {__import__('vandrel').__version__}: treasury curve on {MARKET_DATE:%a %Y-%m-%d}, "
          f"settlement {settles:%a %Y-%m-%d}\n")

    header = (f"{'instrument':<18} {'price':>9} {'yield %':>8} {'z-spr bp':>9} {'duration':>9} {'convexity':>10} "
              f"{'DV01/1mm':>9}")
    rows = [f"{name:<18} {100 * price:9.4f} {100 * inst._yield(ctx):8.4f} {round(1e4 * inst._z_spread(ctx, zero_curve), 4) + 0.0:9.4f} "
            f"{inst._duration(risk_set, ctx):9.4f} {inst._convexity(risk_set, ctx):10.3f} "
            f"{FACE * inst._dv01(risk_set, ctx):9.2f}"
            for inst, name, price in instrument_rows(bills, bonds, ctx)]
    print_table("Instruments (clean price per 100; risk over the zero curve, z-spread held)", header, rows)

    cal = vd.HolidayCalendar()
    header = f"{'tenor':>5} {'date':>10} {'zero df':>10} {'zero %':>8} {'NSS df':>10} {'NSS %':>8}"
    rows = []
    for text in TENORS:
        day = vd.add_tenor(MARKET_DATE, vd.Tenor(text), cal, vd.BDC.MODIFIED_FOLLOWING)
        values = [curve_fn(ctx, day, vd.DCM.ACT_365F) for curve in (zero_curve, nss_curve)
                  for curve_fn in (curve._get_df, curve._get_spot_rate)]
        rows.append(f"{text:>5} {day:%Y-%m-%d} {values[0]:10.6f} {100 * values[1]:8.4f} {values[2]:10.6f} "
                    f"{100 * values[3]:8.4f}")
    print_table("Curves (continuous spot rates, ACT/365F)", header, rows)

    model = nss_curve._get_model()
    print("Fitted Nelson-Siegel-Svensson parameters: "
          + ", ".join(f"{name} {getattr(model, name):.6f}" for name in ("beta0", "beta1", "beta2", "beta3", "tau1",
                                                                        "tau2")))


if __name__ == "__main__":
    main()
