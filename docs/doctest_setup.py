"""Objects the examples of the job package's docstrings use, run before each of its reference pages.

(The pages of the guide and of the module's reference, and the job package's examples but those of
its schema module, define what they use where the reader sees it.)
A market date, a weekend-only calendar, a six-month bill and a ten-year bond quoted on it, a zero
curve bootstrapped from the two and its risk set; the example market snapshot of the book job and a
book of three positions on it. Each page gets fresh ones, since instruments and curves keep what
they are asked.
"""
import datetime as dt

import pandas as pd

from vandrel import core, date, rates
from vandrel_book import example_book, example_market_path

cal = date.HolidayCalendar()
ctx = core.EvaluationContext(dt.date(2024, 3, 1), {"US": cal},
                             core.CalibrationConfig(10000, 1e-6), rates.BondRefDataConfig({}, {}))
bill = rates.Bill("Treasury", "USD", dt.date(2024, 2, 29), dt.date(2024, 8, 29), date.BDC.FOLLOWING,
                  date.DCM.ACT_360, "US", 0.0515, rates.QuoteType.RATE, 1.0, date.Tenor("2D"))
bond = rates.Bond("Treasury", "USD", dt.date(2024, 2, 15), dt.date(2024, 2, 15), dt.date(2034, 2, 15),
                  date.BDC.FOLLOWING, date.DCM.ACT_365F, "US", 0.9823, 0.04, rates.QuoteType.CLEAN_PRICE,
                  1.0, date.Tenor("2D"), date.Tenor("6M"), rates.YieldCalcType.STREET)
curve = rates.ZeroCurve("UST", dt.date(2024, 3, 1), [bill, bond], rates.DiscountingType.CONTINUOUS,
                        rates.InterpolationType.LOGLINEAR, rates.InterpolationType.LOGLINEAR)
risk = rates.RiskYieldCurveSet(curve)
MARKET = example_market_path()
BOOK = example_book()
