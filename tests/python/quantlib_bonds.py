"""QuantLib's twin of a book-job bond in its market's conventions (QuantLib is a test dependency
only): built from a row of the bond's terms, as the book schema has them.

The twin of coupon dates stepped back from the maturity (``BACKWARD``), ACT/ACT ICMA accrual and a
``T+n`` settlement lag: a ``Schedule`` generated backward from the maturity, unadjusted, with the
end-of-month rule for a maturity on the last day of its month; a ``FixedRateBond`` settling ``n``
business days of the calendar after the evaluation date, accruing by ``ActualActual(ISMA,
schedule)``, paying on the day the business-day convention moves each coupon date to; its yield an
``InterestRate`` of that day counter, ``Compounded`` at the coupon frequency.

Also the markets' conventions (:data:`MARKETS`) and random bonds in them (:func:`market_bond_terms`):
month-end maturities, maturities on holidays (so coupon dates fall on them) and odd first periods.
"""

from __future__ import annotations

import calendar
import datetime as dt
import re
from collections.abc import Mapping
from typing import Any, NamedTuple

import numpy as np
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


class Convention(NamedTuple):
    """A government bond market's conventions, as the book schema has them."""

    calendar: str
    frequency: int
    settlement_days: int
    # (month, day) of holidays that coupon dates are made to fall on.
    holidays: tuple[tuple[int, int], ...]

    @property
    def quantlib(self) -> ql.Calendar:
        return CALENDARS[self.calendar]


MARKETS = {
    "US Treasury": Convention("US-GOVT", 2, 1, ((1, 1), (7, 4), (12, 25), (11, 11), (6, 19))),
    "Bund": Convention("TARGET", 1, 2, ((1, 1), (5, 1), (12, 25), (12, 26))),
    "Gilt": Convention("UK", 2, 1, ((1, 1), (12, 25), (12, 26), (5, 1))),
}


def ql_date(day: dt.date) -> ql.Date:
    return ql.Date(day.day, day.month, day.year)


def py_date(day: ql.Date) -> dt.date:
    return dt.date(day.year(), day.month(), day.dayOfMonth())


def _day(value: Any) -> dt.date:
    return pd.Timestamp(value).date()


def last_day(year: int, month: int) -> int:
    return calendar.monthrange(year, month)[1]


def month_end(day: dt.date) -> bool:
    return day.day == last_day(day.year, day.month)


def months_before(day: dt.date, months: int) -> dt.date:
    """A regular coupon date of a bond maturing on ``day``, a whole number of months before it:
    month-ends kept, the day a month lacks its last day."""
    year, month = divmod(day.year * 12 + day.month - 1 - months, 12)
    last = last_day(year, month + 1)
    return dt.date(year, month + 1, last if month_end(day) else min(day.day, last))


def market_bond_terms(market: Convention, market_date: dt.date, rng: np.random.Generator,
                      longest_days: int = 30 * 365) -> dict[str, str]:
    """The terms of a random bond of the market, short of its quote, dated by ``market_date``:
    maturing 20 to ``longest_days`` days after it, 30 % of them on a month's last day and 20 % on a
    holiday a year later; 40 % new issues one or two periods old; half with an odd first period."""
    period = 12 // market.frequency
    maturity = market_date + dt.timedelta(days=int(rng.integers(20, longest_days)))
    shape = rng.random()
    if shape < 0.3:
        maturity = maturity.replace(day=last_day(maturity.year, maturity.month))
    elif shape < 0.5:
        month, day = market.holidays[rng.integers(len(market.holidays))]
        maturity = dt.date(maturity.year + 1, month, day)
    # Periods from the dated date to the maturity: the last ones new issues settling in their first.
    periods = int(rng.integers(1, 3)) if rng.random() < 0.4 else int(rng.integers(1, 60))
    last_regular = [months_before(maturity, period * k) for k in range(0, 70)]
    regular = [day for day in last_regular if day <= market_date]
    first = regular[min(periods - 1, len(regular) - 1)]
    after = last_regular[last_regular.index(first) - 1]
    # Half of them odd: dated between two regular dates.
    dated = first if rng.random() < 0.5 else first + dt.timedelta(days=int(rng.integers(1, (after - first).days)))
    if dated > market_date:
        dated = first
    coupon = round(float(rng.uniform(0.0, 0.08)) * 800) / 800
    return {"kind": "bond", "issue_date": dated.isoformat(), "dated_date": dated.isoformat(),
            "maturity_date": maturity.isoformat(), "coupon": str(coupon), "day_count": "ACT_ACT_ICMA",
            "frequency": str(market.frequency), "coupon_dates": "BACKWARD", "calendar": market.calendar,
            "settlement_lag": f"T+{market.settlement_days}"}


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
    frequency = FREQUENCIES[int(terms["frequency"])]
    schedule = ql.Schedule(ql_date(_day(terms["dated_date"])), ql_date(maturity), ql.Period(frequency), holidays,
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, month_end(maturity))
    day_counter = ql.ActualActual(ql.ActualActual.ISMA, schedule)

    def bond(payment: int) -> ql.FixedRateBond:
        return ql.FixedRateBond(int(lag[1]), 100.0, schedule, [float(terms["coupon"])], day_counter, payment)

    return QuantLibBond(bond(PAYMENT_CONVENTIONS[terms.get("business_day_convention") or "FOLLOWING"]),
                        bond(ql.Unadjusted), day_counter, frequency)
