"""Example report: business-day adjustment, tenor arithmetic, year fractions, bills and bonds."""

import datetime as dt

from vandrel import core, rates
from vandrel import date as vd

CAL = vd.HolidayCalendar()
START = dt.date(2024, 1, 31)
MARKET_DATE = dt.date(2024, 3, 1)
D = dt.date
Q = rates.QuoteType
T = vd.Tenor

# Bills: maturity, quote, quote type. ACT/360, two-day settlement.
BILLS = [
    (D(2024, 5, 30), 0.0525, Q.RATE),
    (D(2024, 8, 29), 0.9745, Q.PRICE),
    (D(2025, 2, 27), 0.0505, Q.RATE),
]
# Bonds per unit of face: dated date, maturity, coupon, quote, quote type, yield convention.
BONDS = [
    (D(2023, 11, 15), D(2025, 11, 15), 0.0475, 0.9990, Q.CLEAN_PRICE, rates.STREET),
    (D(2024, 1, 31), D(2029, 1, 31), 0.0400, 0.0425, Q.RATE, rates.STREET),
    (D(2023, 8, 15), D(2033, 8, 15), 0.0375, 0.9800, Q.DIRTY_PRICE, rates.STREET),
    (D(2023, 9, 30), D(2026, 9, 30), 0.0450, 0.0470, Q.RATE, rates.SIMPLE_YIELD),
]


def main() -> None:
    print(f"vandrel {__import__('vandrel').__version__}: dates moved from {START:%a %Y-%m-%d}")
    header = f"{'tenor':>6} {'unadjusted':>14} {'mod. following':>16} {'ACT/360':>9} {'ACT/365F':>9} {'ACT/365':>9}"
    print(header)
    print("-" * len(header))
    for text in ["1W", "1M", "2M", "3M", "6M", "1Y", "18M", "2Y", "5Y", "10Y", "30Y"]:
        tenor = vd.Tenor(text)
        raw = vd.add_tenor(START, tenor, CAL, vd.BDC.NO_ADJ)
        adjusted = vd.add_tenor(START, tenor, CAL, vd.BDC.MODIFIED_FOLLOWING)
        fractions = [vd.year_frac(START, adjusted, dcm) for dcm in (vd.DCM.ACT_360, vd.DCM.ACT_365F, vd.DCM.ACT_365)]
        print(f"{text:>6} {raw:%a %Y-%m-%d} {adjusted:%a %Y-%m-%d}  " + " ".join(f"{f:9.6f}" for f in fractions))
    print()
    print_instruments()


def print_row(name: str, settles: dt.date, clean: float, dirty: float, yld: float, accrued: float) -> None:
    per_100 = " ".join(f"{100 * x:9.4f}" for x in (clean, dirty, yld, accrued))
    print(f"{name:<22} {settles:%Y-%m-%d} {per_100}")


def print_instruments() -> None:
    ctx = core.EvaluationContext(MARKET_DATE, {"WEEKENDS": CAL}, core.CalibrationConfig(10000, 1e-6),
                                 rates.BondRefDataConfig({}, {}))
    print(f"Bills and bonds on {MARKET_DATE:%a %Y-%m-%d} (prices and accrued interest per 100 of face)")
    header = f"{'instrument':<22} {'settles':>10} {'clean':>9} {'dirty':>9} {'yield %':>9} {'accrued':>9}"
    print(header)
    print("-" * len(header))
    for maturity, quote, quote_type in BILLS:
        bill = rates.Bill("Treasury", "USD", MARKET_DATE, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_360, "WEEKENDS",
                          quote, quote_type, 1.0, T("2D"))
        price = bill._price(ctx)
        print_row(f"Bill {maturity:%Y-%m-%d}", bill._get_settlement_date(ctx), price, price, bill._yield(ctx), 0.0)
    for dated, maturity, coupon, quote, quote_type, yield_type in BONDS:
        bond = rates.Bond("Treasury", "USD", dated, dated, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_365F, "WEEKENDS",
                          quote, coupon, quote_type, 1.0, T("2D"), T("6M"), yield_type)
        print_row(f"Bond {100 * coupon:.3f}% {maturity:%Y-%m-%d}", bond._get_settlement_date(ctx),
                  bond._clean_price(ctx), bond._dirty_price(ctx), bond._yield(ctx), bond._accrued_interests(ctx))

if __name__ == "__main__":
    main()
