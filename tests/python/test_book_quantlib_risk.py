"""The book job's standard risk figures against QuantLib (a test dependency only), on random bonds:
in the library's own conventions, and US Treasuries, Bunds and Gilts in their markets' (month-end
maturities, maturities and so coupon dates on holidays, odd first coupons, and settlement over
Easter: on the market date, Thursday 28 March 2024, T+1 and T+2 cross Good Friday and, in TARGET and
the UK, Easter Monday).

QuantLib values each bond from its terms, independently of the job: its schedule, its flows, a
discount curve of the job's zero-curve discount factors and the bond's yield convention. Compared:

- ``z_spread_bp`` with ``CashFlows.zSpread`` over a ``DiscountCurve`` of the same pillar dates and
  discount factors, log-linear as the zero curve is, ACT/365F from the market date, the spread
  continuously compounded on the zero rates and the flows discounted to the market date (the
  curve's date, where the job's bootstrap prices its own instruments), as the job defines it.
  Within 1e-6 bp: both solve the same sum, the job to a step below 1e-8 bp, QuantLib to an accuracy
  of 1e-12 (1e-8 bp); the curves agree to the rounding of their interpolation (1e-16).
- ``modified_duration_years``, ``yield_convexity_years2`` and ``yield_dv01_money`` with
  ``CashFlows.duration`` (modified) and ``CashFlows.convexity`` at the job's own yield, DV01 as the
  job defines it from them, -(dP/dy 1e-4 + d2P/dy2 1e-8 / 2) (QuantLib's ``basisPointValue`` scales
  its second-order term by 1/100). Within 1e-9 relative: both are analytic and taken at the same
  yield (the job's: no search's stop enters), apart by rounding only, about 1e-14 relative (the job
  raises one factor to w + k, QuantLib compounds over times it sums period by period).

An instrument set is the terms it draws and the function that builds the QuantLib side of a row of
terms (:class:`QuantLibBond`); the test runs over every set in ``INSTRUMENT_SETS``.
"""

from __future__ import annotations

import dataclasses
import datetime as dt
from collections.abc import Callable

import numpy as np
import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET
from quantlib_bonds import MARKETS, Convention, market_bond_terms, py_date, ql, ql_date, quantlib_bond
from vandrel_book import build_curves, evaluation_context, load_inputs, market_data, run_book
from vandrel_book.calendars import holiday_dates
from vandrel_book.market import make_instrument

Z_SPREAD_BP = 1e-6
YIELD_RISK_RELATIVE = 1e-9
BONDS_PER_SET = 60
FACE = 1e6


@dataclasses.dataclass(frozen=True)
class QuantLibBond:
    """A bond as QuantLib values it: the flows a curve discounts, and the flows its yield convention
    prices, with the day counter, compounding and frequency of its yield; both per ``face``."""

    curve_leg: ql.Leg
    yield_leg: ql.Leg
    yield_convention: tuple[ql.DayCounter, int, int]
    face: float = 1.0


@dataclasses.dataclass(frozen=True)
class InstrumentSet:
    """Random bonds of some conventions on the job's ``calendar``: ``draw(rng, calendar)`` gives a
    book row's terms (None for a draw to throw away), ``build(terms, settlement, calendar)`` its
    QuantLib side (None when QuantLib cannot be set up to match that bond), both given QuantLib's
    calendar of the job's holidays."""

    name: str
    draw: Callable[[np.random.Generator, ql.Calendar], dict | None]
    build: Callable[[dict, dt.date, ql.Calendar], QuantLibBond | None]
    calendar: str = "US-GOVT"


# --- the library's own conventions: forward coupon dates, ACT/365F, STREET ---------------------------
#
# The job's STREET price discounts c/n at each remaining coupon and the face at the last by
# (1 + y/n) ** (w + k), w = n x ACT/365F years from settlement to the first coupon's (unadjusted)
# date, at most 1; with one coupon left, by simple interest over w/n years. QuantLib discounts a leg
# stepwise from settlement, each step the yield day counter's fraction between the flows' dates, over
# a coupon's reference period. With ActualActual(ISMA) a step over a whole coupon period is exactly
# 1/n; the first step, from settlement, is made a coupon accruing from settlement with a reference
# period of 365 days ending at its date, which ISMA counts as days/365, ACT/365F. Each coupon pays
# c/n, the face a flow of its own at maturity; Compounded n times a year, or Simple with one coupon
# left. Where the job caps w at 1 (settlement more than 1/n year before the next coupon) QuantLib
# cannot follow: such a bond is not compared. The flows over the curve are the library's: c times
# each period's ACT/365F fraction, paid on the coupon date moved by the business-day convention
# (QuantLib's FixedRateBond with Actual365Fixed coupons, accrual dates unadjusted, payments adjusted
# on a calendar of the job's holidays). The dated date lies before the market date (a bond that has
# not started accruing keeps its schedule's year fractions in single precision), on days 1 to 28
# (month ends come with other coupon-date rules); maturities are whole periods from it (no short
# last period), up to the curve's last pillar (QuantLib would extrapolate beyond it another way).

FREQUENCIES = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}
LAST_PILLAR = dt.date(2053, 8, 15)


def _schedule(terms: dict, calendar: ql.Calendar) -> ql.Schedule:
    return ql.Schedule(ql_date(terms["dated_date"]), ql_date(terms["maturity_date"]),
                       ql.Period(FREQUENCIES[terms["frequency"]]), calendar, ql.Unadjusted, ql.Unadjusted,
                       ql.DateGeneration.Forward, False)


def draw_forward_act365f(rng: np.random.Generator, calendar: ql.Calendar) -> dict | None:
    frequency = int(rng.choice(list(FREQUENCIES)))
    dated = dt.date(int(rng.integers(1995, 2024)), int(rng.integers(1, 13)), int(rng.integers(1, 29)))
    months = 12 // frequency * int(rng.integers(1, 40 * frequency))
    maturity = ql.Date(dated.day, dated.month, dated.year) + ql.Period(months, ql.Months)
    maturity = dt.date(maturity.year(), maturity.month(), maturity.dayOfMonth())
    # The market takes maturities on business days only.
    if not (BOOK_DATE + dt.timedelta(days=10) < maturity <= LAST_PILLAR and calendar.isBusinessDay(ql_date(maturity))):
        return None
    quote_type = str(rng.choice(["RATE", "CLEAN_PRICE"]))
    quote = rng.uniform(0.005, 0.08) if quote_type == "RATE" else rng.uniform(0.8, 1.2)
    return {"kind": "bond", "issue_date": dated, "dated_date": dated, "maturity_date": maturity,
            "coupon": round(float(rng.uniform(0.0, 0.08)), 4), "quote": float(quote), "quote_type": quote_type,
            "day_count": "ACT_365F", "frequency": frequency, "calendar": "US-GOVT", "settlement_lag": "1D",
            "business_day_convention": str(rng.choice(["FOLLOWING", "MODIFIED_FOLLOWING", "NO_ADJ"])),
            "yield_type": "STREET"}


_PAYMENT = {"FOLLOWING": ql.Following, "MODIFIED_FOLLOWING": ql.ModifiedFollowing, "NO_ADJ": ql.Unadjusted}


def build_forward_act365f(terms: dict, settlement: dt.date, calendar: ql.Calendar) -> QuantLibBond | None:
    schedule = _schedule(terms, calendar)
    coupon_dates = [day for day in schedule if day > ql_date(settlement)]
    periods, start = terms["frequency"], ql_date(settlement)
    if periods * (coupon_dates[0] - start) > 365:
        return None
    bond = ql.FixedRateBond(0, 1.0, schedule, [terms["coupon"]], ql.Actual365Fixed(),
                            _PAYMENT[terms["business_day_convention"]], 100.0, ql.Date(), calendar)
    isma = ql.ActualActual(ql.ActualActual.ISMA)
    coupon = terms["coupon"] / periods
    first_step = isma.yearFraction(start, coupon_dates[0], coupon_dates[0] - 365, coupon_dates[0])
    yield_leg = ql.Leg([ql.FixedRateCoupon(coupon_dates[0], 1.0, coupon / first_step, isma, start, coupon_dates[0],
                                           coupon_dates[0] - 365, coupon_dates[0])]
                       + [ql.FixedRateCoupon(end, 1.0, coupon * periods, isma, begin, end, begin, end)
                          for begin, end in zip(coupon_dates, coupon_dates[1:])]
                       + [ql.SimpleCashFlow(1.0, coupon_dates[-1])])
    compounding = ql.Simple if len(coupon_dates) == 1 else ql.Compounded
    return QuantLibBond(bond.cashflows(), yield_leg, (isma, compounding, FREQUENCIES[periods]))


# --- the markets' conventions: US Treasuries, Bunds, Gilts ------------------------------------------
#
# Coupon dates stepped back from the maturity, ACT/ACT ICMA, T+n business days (see quantlib_bonds).
# The job's STREET yield under ICMA discounts each remaining coupon, its period's coupon in full (an
# odd first one's too), and the face with the last by (1 + y/n) ** (w + k), w = n x the ICMA fraction
# from settlement to the first coupon date, compounded over the last period too: QuantLib's twin
# paying on the coupon dates, its ActualActual(ISMA) steps over each coupon's reference period,
# Compounded n times a year. The curve discounts the twin paying on business days. Maturities up to
# the curve's last pillar.

LONGEST_DAYS = (LAST_PILLAR - BOOK_DATE).days - 400  # a maturity moved a year on to a holiday stays within


def market_draw(market: Convention) -> Callable[[np.random.Generator, ql.Calendar], dict]:
    def draw(rng: np.random.Generator, calendar: ql.Calendar) -> dict:
        terms = market_bond_terms(market, BOOK_DATE, rng, LONGEST_DAYS)
        quote_type = str(rng.choice(["RATE", "CLEAN_PRICE"]))
        quote = rng.uniform(0.005, 0.08) if quote_type == "RATE" else rng.uniform(0.8, 1.2)
        return {**terms, "quote": float(quote), "quote_type": quote_type}

    return draw


def build_market(terms: dict, settlement: dt.date, calendar: ql.Calendar) -> QuantLibBond:
    twin = quantlib_bond(terms, calendar)
    assert py_date(twin.paid.settlementDate()) == settlement, terms
    return QuantLibBond(twin.paid.cashflows(), twin.priced.cashflows(), twin.yield_convention, 100.0)


INSTRUMENT_SETS = [
    InstrumentSet("forward coupon dates, ACT/365F, STREET", draw_forward_act365f, build_forward_act365f),
    *(InstrumentSet(name, market_draw(market), build_market, market.calendar) for name, market in MARKETS.items()),
]


# --- the comparison ---------------------------------------------------------------------------------


@pytest.fixture(autouse=True)
def evaluation_date():
    settings = ql.Settings.instance()
    before = settings.evaluationDate
    settings.evaluationDate = ql_date(BOOK_DATE)
    yield
    settings.evaluationDate = before


def job_calendar(name: str, first_year: int, last_year: int) -> ql.Calendar:
    """A calendar as the job has it: Saturday, Sunday and the job's holidays."""
    calendar = ql.BespokeCalendar(name)
    calendar.addWeekend(ql.Saturday)
    calendar.addWeekend(ql.Sunday)
    for day in holiday_dates(name, first_year, last_year):
        calendar.addHoliday(ql_date(day))
    return calendar


def zero_curve(market: pd.DataFrame, book: pd.DataFrame) -> ql.YieldTermStructure:
    """The job's zero curve as QuantLib's: its pillar dates and discount factors, log-linear."""
    checked_market, checked_book = load_inputs(market, book, BOOK_DATE)
    curves, _ = build_curves(checked_market, evaluation_context(checked_market, checked_book, BOOK_DATE))
    data = market_data(curves)
    days = [ql_date(dt.date(1970, 1, 1) + dt.timedelta(days=int(day))) for day in data.days]
    return ql.DiscountCurve(days, [float(factor) for factor in data.discount_factors[0]], ql.Actual365Fixed())


def settlement_dates(market: pd.DataFrame, book: pd.DataFrame) -> dict[str, dt.date]:
    """Each position's settlement date, as the library's instrument finds it."""
    checked_market, checked_book = load_inputs(market, book, BOOK_DATE)
    ctx = evaluation_context(checked_market, checked_book, BOOK_DATE)
    positions = checked_book.positions
    instruments = checked_book.instruments.to_dict("records")
    return {position: make_instrument(instruments[row])._get_settlement_date(ctx)
            for position, row in zip(positions["position_id"], positions["instrument"])}


def random_bonds(instruments: InstrumentSet, seed: int, calendar: ql.Calendar) -> pd.DataFrame:
    rng = np.random.default_rng(seed)
    rows: list[dict] = []
    while len(rows) < BONDS_PER_SET:
        terms = instruments.draw(rng, calendar)
        if terms is not None:
            rows.append({"position_id": f"P{len(rows)}", "instrument_id": f"B{len(rows)}", "face": FACE, **terms})
    return pd.DataFrame(rows)


@pytest.mark.parametrize("instruments", INSTRUMENT_SETS, ids=lambda instruments: instruments.name)
@pytest.mark.parametrize("seed", [1, 2])
def test_z_spread_and_yield_risk_agree_with_quantlib(instruments, seed):
    # The markets' bonds are dated up to 60 periods back.
    calendar = job_calendar(instruments.calendar, 1960, LAST_PILLAR.year + 1)
    market = pd.read_csv(BOOK_MARKET)
    book = random_bonds(instruments, seed, calendar)
    table = run_book(market, book, BOOK_DATE).table.set_index("position_id")
    curve = zero_curve(market, book)
    settlements = settlement_dates(market, book)
    compared = 0
    for terms in book.to_dict("records"):
        row = table.loc[terms["position_id"]]
        assert row["error"] is None, terms
        settlement = settlements[terms["position_id"]]
        bond = instruments.build(terms, settlement, calendar)
        if bond is None:
            continue
        compared += 1
        z_spread = ql.CashFlows.zSpread(bond.curve_leg, bond.face * row["dirty_price_unit"], curve, ql.Actual365Fixed(),
                                        ql.Continuous, ql.NoFrequency, False, ql_date(settlement),
                                        ql_date(BOOK_DATE), 1e-12, 100, 0.0)
        assert row["z_spread_bp"] == pytest.approx(1e4 * z_spread, abs=Z_SPREAD_BP), terms
        at = (bond.yield_leg, float(row["yield_dec"]), *bond.yield_convention)
        on = (False, ql_date(settlement), ql_date(settlement))
        price = ql.CashFlows.npv(*at, *on) / bond.face
        duration = ql.CashFlows.duration(*at, ql.Duration.Modified, *on)
        convexity = ql.CashFlows.convexity(*at, *on)
        dv01 = FACE * price * (duration * 1e-4 - convexity * 1e-8 / 2)
        assert row["modified_duration_years"] == pytest.approx(duration, rel=YIELD_RISK_RELATIVE), terms
        assert row["yield_convexity_years2"] == pytest.approx(convexity, rel=YIELD_RISK_RELATIVE), terms
        assert row["yield_dv01_money"] == pytest.approx(dv01, rel=YIELD_RISK_RELATIVE), terms
    # Most draws can be compared; a set that matches none would test nothing.
    assert compared > BONDS_PER_SET // 2
