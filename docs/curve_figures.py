"""The curves guide's figure: the zero curve and the Nelson-Siegel-Svensson fit of the eleven
instruments of examples/report.py (the guide's own), their spot rates as the library computes them."""

from __future__ import annotations

import pathlib
import sys

import matplotlib.pyplot as plt
import numpy as np

from vandrel import core, rates
from vandrel import date as vd

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples"))
import report  # noqa: E402  (the eleven instruments)

YEARS = 30
FIGURE_SIZE = (9, 4.5)


def draw_curves() -> None:
    """Spot rates of both curves by month out to YEARS, and each instrument's yield at its maturity."""
    ctx = core.EvaluationContext(report.MARKET_DATE, {report.CALENDAR: vd.HolidayCalendar()},
                                 core.CalibrationConfig(10000, 1e-6), rates.BondRefDataConfig({}, {}))
    bills, bonds = report.make_instruments()
    instruments = bills + bonds
    zero = rates.ZeroCurve("UST", report.MARKET_DATE, instruments, rates.CONTINUOUS, rates.LOGLINEAR,
                           rates.LOGLINEAR)
    nss = rates.NSSBondCurve("UST-NSS", report.MARKET_DATE, rates.NielsonSiegelSvenssonModel(*report.NSS_START),
                             instruments, [1.0] * len(instruments), rates.CONTINUOUS)
    cal = vd.HolidayCalendar()
    dates = [vd.add_tenor(report.MARKET_DATE, vd.Tenor(f"{months}M"), cal, vd.BDC.NO_ADJ)
             for months in range(1, 12 * YEARS + 1)]
    years = np.array([vd.year_frac(report.MARKET_DATE, day, vd.DCM.ACT_365F) for day in dates])

    figure, axes = plt.subplots(figsize=FIGURE_SIZE, layout="constrained")
    for curve, label in ((zero, "zero curve (log-linear discount factors)"), (nss, "NSS fit")):
        spot = [curve._get_spot_rate(ctx, day, vd.DCM.ACT_365F) for day in dates]
        axes.plot(years, 100 * np.array(spot), label=label)
    for group, marker, label in ((bills, "o", "bills: bond-equivalent yield"), (bonds, "s", "bonds: yield")):
        maturities = [vd.year_frac(report.MARKET_DATE, inst.maturity_date, vd.DCM.ACT_365F) for inst in group]
        axes.plot(maturities, [100 * inst._yield(ctx) for inst in group], marker, color="black", label=label,
                  markersize=5, fillstyle="none")
    axes.set_xlabel("years from the curve date (ACT/365F)")
    axes.set_ylabel("rate (%)")
    axes.set_title(f"Continuous spot rates on {report.MARKET_DATE:%Y-%m-%d}")
    axes.grid(alpha=0.3)
    axes.legend(loc="upper right")
