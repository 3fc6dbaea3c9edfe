"""Objects every example of the guide and the reference may use: run before each page's examples.

A market date, a weekend-only calendar, a six-month bill and a ten-year bond quoted on it, a zero
curve bootstrapped from the two and its risk set. Each page gets fresh ones, since instruments and
curves keep what they are asked.
"""
import datetime as dt

from vandrel import core, date, rates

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
