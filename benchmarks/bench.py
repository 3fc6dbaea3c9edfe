"""Timings of the main operations on the example market (not a test: run it by hand).

    .venv/bin/python benchmarks/bench.py
"""

import datetime as dt
import pathlib
import sys
import timeit

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples"))

import report  # noqa: E402  (the example market)
from vandrel import core, rates  # noqa: E402
from vandrel import date as vd  # noqa: E402

CTX = core.EvaluationContext(report.MARKET_DATE, {report.CALENDAR: vd.HolidayCalendar()},
                             core.CalibrationConfig(10000, 1e-6), rates.BondRefDataConfig({}, {}))
TEN_YEARS = dt.date(2034, 3, 1)


def fresh_instruments():
    bills, bonds = report.make_instruments()
    return bills + bonds


def bootstrapped_zero_curve():
    curve = rates.ZeroCurve("UST", report.MARKET_DATE, fresh_instruments(), rates.CONTINUOUS, rates.LOGLINEAR,
                            rates.LOGLINEAR)
    curve._get_df(CTX, TEN_YEARS, vd.DCM.ACT_365F)
    return curve


def fitted_nss_curve():
    instruments = fresh_instruments()
    curve = rates.NSSBondCurve("UST-NSS", report.MARKET_DATE, rates.NielsonSiegelSvenssonModel(*report.NSS_START),
                               instruments, [1.0] * len(instruments), rates.CONTINUOUS)
    curve._get_df(CTX, TEN_YEARS, vd.DCM.ACT_365F)
    return curve


def main() -> None:
    curve = bootstrapped_zero_curve()
    long_bond = fresh_instruments()[-1]
    cold_set = rates.RiskYieldCurveSet(curve)
    warm_set = rates.RiskYieldCurveSet(curve)
    for shock in (0.0001, -0.0001):
        warm_set._get_parallel_curve(shock, CTX)
    cases = {
        "year_frac ACT/365 over 30 years": lambda: vd.year_frac(report.MARKET_DATE, dt.date(2054, 3, 1),
                                                                 vd.DCM.ACT_365),
        "Tenor parse": lambda: vd.Tenor("10Y"),
        "30Y bond yield from clean price (new bond)": lambda: fresh_instruments()[-1]._yield(CTX),
        "zero curve bootstrap, 11 instruments": bootstrapped_zero_curve,
        "NSS fit, 11 instruments": fitted_nss_curve,
        "30Y bond z-spread over the zero curve": lambda: long_bond._z_spread(CTX, curve),
        "30Y bond duration, shocked curves built": lambda: long_bond._duration(cold_set, CTX),
        "30Y bond duration, shocked curves cached": lambda: long_bond._duration(warm_set, CTX),
    }
    for label, call in cases.items():
        runs, total = timeit.Timer(call).autorange()
        print(f"{label:<45} {1e6 * total / runs:10.2f} us")


if __name__ == "__main__":
    main()
