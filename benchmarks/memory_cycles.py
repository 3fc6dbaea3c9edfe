"""Resident memory of a long-running process that values the same book every day (run by hand).

    .venv/bin/python benchmarks/memory_cycles.py [--cycles 20000]

Each cycle is one business day: a fresh evaluation context on the next market date, a zero curve
and a risk set built anew from the day's market instruments, and the same book of bills and bonds
(long-lived objects) valued over them: yield, accrued interest, z-spread, duration and DV01. What
the library keeps between cycles lives in the book's instruments: a settlement date, a remaining
schedule, flows, a yield and an accrued interest each remembered for the last market date only
(replaced, never accumulated), and a bond's full schedule and yearly payment count, computed once
for its life. Curves and risk sets, with their pillars and shocked curves, die with their cycle.
The resident set size is printed every few thousand cycles; it must level off.
"""

import argparse
import datetime as dt
import resource

from vandrel import core, rates
from vandrel import date as vd

CAL = "WEEKENDS"
START = dt.date(2024, 3, 1)


def bill(issue, maturity, quote, notional=1.0):
    return rates.Bill("UST", "USD", issue, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_360, CAL, quote, rates.RATE,
                      notional, vd.Tenor("1D"))


def bond(dated, maturity, coupon, quote, notional=1.0):
    return rates.Bond("UST", "USD", dated, dated, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_365F, CAL, quote, coupon,
                      rates.CLEAN_PRICE, notional, vd.Tenor("1D"), vd.Tenor("6M"), rates.STREET)


def weekday(day):
    return day + dt.timedelta(days=max(0, day.weekday() - 4) and 7 - day.weekday())


def market(day):
    """The day's bills, and bonds maturing after the last day valued."""
    bills = [bill(day, weekday(day + dt.timedelta(days=91 * k)), 0.05) for k in (1, 2, 4)]
    bonds = [bond(dt.date(2024, 1, 15), weekday(dt.date(2110 + 2 * k, 1, 15)), 0.04, 0.98) for k in range(8)]
    return bills + bonds


def book():
    return [bond(dt.date(2024, 1, 15), dt.date(2111 + k % 10, 7, 15), 0.03 + 0.001 * k, 0.95, 1e6 * (k - 9.5))
            for k in range(20)]


def resident_mib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cycles", type=int, default=20000)
    args = parser.parse_args()
    positions = book()
    day = START
    print(f"{'cycle':>7} {'market date':>12} {'RSS MiB':>9}")
    for cycle in range(1, args.cycles + 1):
        ctx = core.EvaluationContext(day, {CAL: vd.HolidayCalendar()}, core.CalibrationConfig(10000, 1e-6),
                                     rates.BondRefDataConfig({}, {}))
        curve = rates.ZeroCurve("UST", day, market(day), rates.CONTINUOUS, rates.LOGLINEAR, rates.LOGLINEAR)
        risk = rates.RiskYieldCurveSet(curve)
        for shock in (0.0001, -0.0001):
            risk._get_parallel_curve(shock, ctx)
        for position in positions:
            position._yield(ctx), position._accrued_interests(ctx), position._z_spread(ctx, curve)
            position._duration(risk, ctx), position._dv01(risk, ctx)
        if cycle in (1, 100, 1000) or cycle % 5000 == 0:
            print(f"{cycle:>7} {day.isoformat():>12} {resident_mib():>9.1f}", flush=True)
        day += dt.timedelta(days=3 if day.weekday() == 4 else 1)


if __name__ == "__main__":
    main()
