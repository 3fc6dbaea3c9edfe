"""The book job's market conventions against QuantLib 1.44 (a test dependency only), on random books
of US Treasuries, Bunds and Gilts: month-end maturities, odd first coupons, settlement over holidays
and coupon dates on holidays among them.

The job is given QuantLib's own holidays (its calendars are built from the holiday lists of
``ql.UnitedStates(ql.UnitedStates.GovernmentBond)``, ``ql.TARGET()`` and ``ql.UnitedKingdom()``), so
that only the conventions are compared, whatever holidays the job's calendars keep. Each bond is
asked of the job twice: of the library object the job makes of its terms, and of the batch engine
that values the book. QuantLib's side is :func:`quantlib_bonds.quantlib_bond` of the same terms.

What is compared, and how closely:

- settlement dates, and the coupon date and payment date of every coupon left: equal.
- accrued interest per unit of face: equal, bit for bit, to the coupon times QuantLib's ISMA year
  fraction from the coupon period's start to settlement (the same numbers in the same order); within
  2e-16 of QuantLib's own accrued amount, which it takes as (1 + c t) - 1 per 100 of face, rounding
  by up to 1.1e-16 once 1 is added.
- clean and dirty prices from a yield, and the yield from a clean price: within 1e-10 per unit of face
  (the yield within 1e-10). The job's yields discount over the coupon dates, not the days coupons
  are paid on (the market's practice), as QuantLib's twin paying on the coupon dates does. Left are
  rounding and the searches' stops. The job discounts payment by payment with powers, QuantLib with
  a product of factors, about 1e-15 apart per unit of face. QuantLib searches the yield to 1e-14
  here; the job's Newton search stops once the price is within 1e-12 under ICMA accrual, which holds
  the yield within 1e-10 even weeks from maturity, where a yield moves the price least.
"""

import datetime as dt
from typing import NamedTuple

import numpy as np
import pandas as pd
import pytest

from quantlib_bonds import MARKETS, Convention, QuantLibBond, market_bond_terms, py_date, ql, ql_date, quantlib_bond
from vandrel import core, rates
from vandrel import date as vd
from vandrel_book.market import CALIBRATION, DISCOUNTING, INTERPOLATION, MarketData, make_instrument, serial_days
from vandrel_book.schema import TERMS, Market, check_book
from vandrel_book.valuation import unit_table

ACCRUED_ROUNDING = 2e-16
PRICE_TOLERANCE = 1e-10
YIELD_TOLERANCE = 1e-10
FIRST_YEAR, LAST_YEAR = 1985, 2065


def quantlib_holidays(market: Convention) -> list[dt.date]:
    return [py_date(day) for day in ql.Calendar.holidayList(market.quantlib, ql.Date(1, 1, FIRST_YEAR),
                                                            ql.Date(31, 12, LAST_YEAR), False)]


def job_calendar(market: Convention) -> vd.HolidayCalendar:
    """The job's native calendar with QuantLib's holidays, made as the job makes its own."""
    native = vd.HolidayCalendar.__new__(vd.HolidayCalendar)
    native.__setstate__((1, market.calendar, quantlib_holidays(market), [0, 6]))
    return native


def market_dates(market: Convention, rng: np.random.Generator) -> list[dt.date]:
    """Business days just before a holiday, so that settlement crosses it, and ordinary ones."""
    holidays = [day for day in quantlib_holidays(market) if 2023 <= day.year <= 2026 and day.weekday() < 5]
    eves = [py_date(market.quantlib.advance(ql_date(holidays[i]), -1, ql.Days))
            for i in rng.choice(len(holidays), 4, replace=False)]
    ordinary = [py_date(market.quantlib.adjust(ql_date(dt.date(2024, 1, 1) + dt.timedelta(days=int(days)))))
                for days in rng.integers(0, 3 * 365, 2)]
    return eves + ordinary


def random_bonds(market: Convention, market_date: dt.date, rng: np.random.Generator, count: int) -> pd.DataFrame:
    """Bonds of the market quoted by yield and, as other instruments, by clean price."""
    rows = []
    for n in range(count):
        terms = market_bond_terms(market, market_date, rng)
        rows.append({"position_id": f"Y{n}", "instrument_id": f"Y{n}", "face": "1000000", **terms,
                     "quote": f"{rng.uniform(0.0, 0.08):.6f}", "quote_type": "RATE"})
        rows.append({"position_id": f"P{n}", "instrument_id": f"P{n}", "face": "1000000", **terms,
                     "quote": f"{rng.uniform(0.75, 1.25):.6f}", "quote_type": "CLEAN_PRICE"})
    return pd.DataFrame(rows)


def checked_instruments(book: pd.DataFrame, market_date: dt.date) -> pd.DataFrame:
    """The book's distinct instruments as the job reads them, indexed by position id."""
    no_market = Market(pd.DataFrame(columns=["id", *TERMS]), "market")
    checked, problems = check_book(book, "book", no_market, market_date)
    assert problems == []
    keys = checked.positions.set_index("position_id")["instrument"]
    return checked.instruments.loc[keys.to_numpy()].set_axis(keys.index)


def engine_figures(instruments: pd.DataFrame, market: Convention, market_date: dt.date) -> pd.DataFrame:
    """The engine's per-unit figures over a flat curve (prices, accrued interest and yields use none)."""
    start = int(serial_days([market_date])[0])
    data = MarketData(market_date=market_date,
                      calendars={market.calendar: (serial_days(quantlib_holidays(market)), (0, 6))},
                      days=np.array([start, start + 60 * 366], dtype=np.int64),
                      discount_factors=np.array([[1.0, 0.1]] * 3), interpolation=int(INTERPOLATION),
                      key_rate_labels=(), nss_parameters=None, nss_discounting=int(DISCOUNTING))
    figures = unit_table(instruments.reset_index(drop=True), data, 1).set_axis(instruments.index)
    assert figures["error"].isna().all(), figures["error"].dropna().head()
    return figures


def coupons_left(bond: ql.FixedRateBond, settlement: ql.Date) -> list[ql.Coupon]:
    return [coupon for coupon in map(ql.as_coupon, bond.cashflows()) if coupon is not None
            and coupon.date() > settlement]


class Case(NamedTuple):
    market_date: dt.date
    position: str
    terms: pd.Series
    job: rates.Bond
    ctx: core.EvaluationContext
    engine: pd.Series
    quantlib: QuantLibBond


@pytest.fixture(autouse=True)
def evaluation_date():
    """QuantLib's global evaluation date, as each case sets it, put back after every test."""
    settings = ql.Settings.instance()
    before = settings.evaluationDate
    yield
    settings.evaluationDate = before


@pytest.fixture(scope="module", params=list(MARKETS), ids=list(MARKETS))
def compared(request) -> list[Case]:
    name, convention = request.param, MARKETS[request.param]
    rng = np.random.default_rng(sum(map(ord, name)))
    cases = []
    for market_date in market_dates(convention, rng):
        ctx = core.EvaluationContext(market_date, {convention.calendar: job_calendar(convention)}, CALIBRATION,
                                     rates.BondRefDataConfig({}, {}))
        instruments = checked_instruments(random_bonds(convention, market_date, rng, 40), market_date)
        engine = engine_figures(instruments, convention, market_date)
        cases += [Case(market_date, position, terms, make_instrument(terms), ctx, engine.loc[position],
                       quantlib_bond(terms))
                  for position, terms in instruments.iterrows()]
    return cases


def each(cases: list[Case], quote_type: str | None = None):
    """The cases (of one quote type), QuantLib evaluating on each one's market date."""
    for case in cases:
        if quote_type in (None, case.terms["quote_type"]):
            ql.Settings.instance().evaluationDate = ql_date(case.market_date)
            yield case


def test_settlement_and_coupon_dates_are_quantlibs(compared):
    for case in each(compared):
        settlement = case.quantlib.paid.settlementDate()
        assert case.job._get_settlement_date(case.ctx) == py_date(settlement), case.position
        expected = [(py_date(c.accrualEndDate()), py_date(c.date()))
                    for c in coupons_left(case.quantlib.paid, settlement)]
        assert [(end, paid) for _, end, _, _, paid in case.job._schedule(case.ctx)] == expected, case[:2]


def test_accrued_interest_is_quantlibs(compared):
    for case in each(compared):
        bond = case.quantlib
        settlement = bond.paid.settlementDate()
        current = coupons_left(bond.paid, settlement)[0]
        by_fraction = float(case.terms["coupon"]) * bond.day_counter.yearFraction(current.accrualStartDate(),
                                                                                   settlement)
        assert case.job._accrued_interests(case.ctx) == by_fraction, case[:2]
        assert case.engine["accrued_unit"] == by_fraction, case[:2]
        assert by_fraction == pytest.approx(ql.BondFunctions.accruedAmount(bond.paid, settlement) / 100,
                                            abs=ACCRUED_ROUNDING), case[:2]


def test_prices_from_yields_are_quantlibs(compared):
    for case in each(compared, "RATE"):
        bond = case.quantlib.priced
        settlement = bond.settlementDate()
        clean = ql.BondFunctions.cleanPrice(bond, case.quantlib.rate(float(case.terms["quote"])), settlement) / 100
        dirty = clean + ql.BondFunctions.accruedAmount(bond, settlement) / 100
        for figures in ((case.job._clean_price(case.ctx), case.job._dirty_price(case.ctx)),
                        (case.engine["clean_price_unit"], case.engine["dirty_price_unit"])):
            assert figures == pytest.approx((clean, dirty), abs=PRICE_TOLERANCE), case[:2]


def test_yields_from_prices_are_quantlibs(compared):
    for case in each(compared, "CLEAN_PRICE"):
        bond = case.quantlib.priced
        price = ql.BondPrice(100 * float(case.terms["quote"]), ql.BondPrice.Clean)
        expected = ql.BondFunctions.bondYield(bond, price, *case.quantlib.yield_convention, bond.settlementDate(),
                                              1e-14, 100, 0.05)
        assert (case.job._yield(case.ctx), case.engine["yield_dec"]) == pytest.approx(
            (expected, expected), abs=YIELD_TOLERANCE), case[:2]


def test_bills_settle_on_quantlibs_days():
    convention = MARKETS["US Treasury"]
    native = job_calendar(convention)
    rng = np.random.default_rng(7)
    for market_date in market_dates(convention, rng):
        ctx = core.EvaluationContext(market_date, {convention.calendar: native}, CALIBRATION,
                                     rates.BondRefDataConfig({}, {}))
        bill = make_instrument({"kind": "bill", "issue_date": market_date - dt.timedelta(days=30),
                                "dated_date": market_date - dt.timedelta(days=30),
                                "maturity_date": market_date + dt.timedelta(days=90), "coupon": 0.0, "quote": 0.05,
                                "quote_type": "RATE", "day_count": "ACT_360", "frequency": 0, "coupon_dates": "",
                                "calendar": convention.calendar, "settlement_lag": "T+1",
                                "business_day_convention": "FOLLOWING", "yield_type": ""})
        expected = py_date(convention.quantlib.advance(ql_date(market_date), 1, ql.Days))
        assert bill._get_settlement_date(ctx) == expected
