"""QuantLib's twin of a book-job bond in its market's conventions (QuantLib is a test dependency
only): built from a row of the bond's terms, as the book schema has them.

The twin of coupon dates stepped back from the maturity (``BACKWARD``), ACT/ACT ICMA accrual and a
``T+n`` settlement lag: a ``Schedule`` generated backward from the maturity, unadjusted, with the
end-of-month rule for a maturity on the last day of its month; a ``FixedRateBond`` settling ``n``
business days of the calendar after the evaluation date, accruing by ``ActualActual(ISMA,
schedule)``, paying on the day the business-day convention moves each coupon date to; its yield an
``InterestRate`` of that day counter, ``Compounded`` at the coupon frequency.
"""

from __future__ import annotations

import calendar
import datetime as dt
import re
from collections.abc import Mapping
from typing import Any, NamedTuple

import pandas as pd
import pytest

ql = pytest.importorskip("QuantLib")

CALENDARS = {"US-GOVT": ql.UnitedStates(ql.UnitedStates.GovernmentBond), "TARGET": ql.TARGET(),
             "UK": ql.UnitedKingdom()}
"""QuantLib's calendar of each of the job's calendar names (their holidays differ in places: pass the
job's own as a calendar where that matters)."""
FREQUENCIES = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}
PAYMENT_CONVENTIONS = {"FOLLOWING": ql.Following, "MODIFIED_FOLLOWING": ql.ModifiedFollowing,
                       "PRECEEDING": ql.Preceding, "NO_ADJ": ql.Unadjusted}
_BUSINESS_DAYS = re.compile(r"T\+([0-9]+)")


def ql_date(day: dt.date) -> ql.Date:
    return ql.Date(day.day, day.month, day.year)


def py_date(day: ql.Date) -> dt.date:
    return dt.date(day.year(), day.month(), day.dayOfMonth())


def _day(value: Any) -> dt.date:
    return pd.Timestamp(value).date()


class QuantLibBond(NamedTuple):
    """A bond as QuantLib has it, per 100 of face."""

    # Paying on business days: its settlement, coupon and payment dates, accrued interest, and the
    # flows a curve discounts.
    paid: ql.FixedRateBond
    # Paying on the coupon dates themselves, as the market's yield discounts them: prices and yields.
    # (Moved to a business day past a maturity on a weekend, a payment would lie outside the schedule
    # the ISMA day counter measures, which QuantLib refuses.)
    priced: ql.FixedRateBond
    day_counter: ql.DayCounter
    frequency: int

    @property
    def yield_convention(self) -> tuple[ql.DayCounter, int, int]:
        """(day counter, compounding, frequency) of the bond's yield."""
        return self.day_counter, ql.Compounded, self.frequency

    def rate(self, value: float) -> ql.InterestRate:
        """A yield of the bond's convention."""
        return ql.InterestRate(value, *self.yield_convention)


def quantlib_bond(terms: Mapping[str, Any], holidays: ql.Calendar | None = None) -> QuantLibBond:
    """QuantLib's twin of the bond of these terms (dates as dates, Timestamps or ISO text).

    ``holidays`` is the calendar to schedule, settle and pay by; QuantLib's of the terms' calendar
    by default. Raises ValueError for conventions the twin does not have.
    """
    lag = _BUSINESS_DAYS.fullmatch(terms["settlement_lag"])
    if lag is None or terms["day_count"] != "ACT_ACT_ICMA" or terms["coupon_dates"] != "BACKWARD":
        raise ValueError(f"no QuantLib twin of {terms['day_count']}, {terms['coupon_dates']} coupon dates, "
                         f"settlement {terms['settlement_lag']}")
    holidays = CALENDARS[terms["calendar"]] if holidays is None else holidays
    maturity = _day(terms["maturity_date"])
    month_end = maturity.day == calendar.monthrange(maturity.year, maturity.month)[1]
    frequency = FREQUENCIES[int(terms["frequency"])]
    schedule = ql.Schedule(ql_date(_day(terms["dated_date"])), ql_date(maturity), ql.Period(frequency), holidays,
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, month_end)
    day_counter = ql.ActualActual(ql.ActualActual.ISMA, schedule)

    def bond(payment: int) -> ql.FixedRateBond:
        return ql.FixedRateBond(int(lag[1]), 100.0, schedule, [float(terms["coupon"])], day_counter, payment)

    return QuantLibBond(bond(PAYMENT_CONVENTIONS[terms.get("business_day_convention") or "FOLLOWING"]),
                        bond(ql.Unadjusted), day_counter, frequency)
