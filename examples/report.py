"""Example report: business-day adjustment, tenor arithmetic and year fractions."""

import datetime as dt

from vandrel import date as vd

CAL = vd.HolidayCalendar()
START = dt.date(2024, 1, 31)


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


if __name__ == "__main__":
    main()
