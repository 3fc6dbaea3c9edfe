"""Bills: settlement, schedule, flows and the three quote conversions."""

import datetime as dt

import pytest

from conftest import exact_message
from vandrel import rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
UNKNOWN = exact_message("Caught an unknown exception!")


def test_surface(bill):
    assert isinstance(bill, rates.DebtInstrument)
    with pytest.raises(TypeError):
        rates.DebtInstrument()
    assert (bill.issuer, bill.ccy, bill.issue_date, bill.maturity_date, bill.bdc, bill.dcm, bill.cal, bill.quote,
            bill.quote_type) == ("UST", "USD", D(2024, 1, 4), D(2024, 6, 27), vd.BDC.FOLLOWING, vd.DCM.ACT_360, "CAL",
                                 0.05, Q.RATE)
    assert not hasattr(bill, "notional")
    names = ["_price", "_discount_rate", "_yield"]
    assert [n for n in vars(rates.Bill) if n in names] == names


def test_settlement_date_property_is_the_lag_and_keeps_the_bill_alive(bill, make_bill, keeps_alive):
    assert isinstance(bill.settlement_date, vd.Tenor)
    assert keeps_alive(make_bill, lambda b: b.settlement_date)


def test_settlement_schedule_and_flows(bill, ctx):
    assert bill._get_settlement_date(ctx) == D(2024, 3, 4)
    assert bill._schedule(ctx) == [(D(2024, 3, 4), D(2024, 6, 27), 115, pytest.approx(115 / 360, abs=1e-15),
                                    D(2024, 6, 27))]
    assert bill._flows(ctx) == [(D(2024, 6, 27), pytest.approx(115 / 360, abs=1e-15), 1_000_000.0)]


def test_schedule_starts_at_issue_when_settlement_precedes_it(make_bill, make_context):
    # Maturity on a Saturday: the row runs to it, the flow is paid and timed on Monday.
    bill = make_bill(maturity=D(2024, 6, 29))
    ctx = make_context(D(2023, 12, 1))
    assert bill._schedule(ctx) == [(D(2024, 1, 4), D(2024, 6, 29), 177, pytest.approx(177 / 360), D(2024, 7, 1))]
    assert bill._flows(ctx) == [(D(2024, 7, 1), pytest.approx(179 / 360), 1_000_000.0)]


# price, discount rate and yield to 1e-12; the yield formula switches on the day-count
# term from settlement (<= 0.5 inclusive) but measures actual days from the market date
# over the days of the following year.
@pytest.mark.parametrize(
    "market, maturity, quote, quote_type, price, rate, yld",
    [
        (D(2024, 3, 1), D(2024, 6, 27), 0.05, Q.RATE, 0.9840277777777777, 0.05, 0.05020752843797471),
        (D(2024, 3, 1), D(2024, 6, 27), 0.99, Q.PRICE, 0.99, 0.03130434782608696, 0.031244649888717686),
        (D(2024, 3, 1), D(2024, 12, 26), 0.05, Q.RATE, 0.95875, 0.05, 0.05182091351724162),
        # 180 days from settlement: exactly half a year, still the simple formula (183 days from the market date).
        (D(2024, 3, 1), D(2024, 8, 31), 0.04, Q.RATE, 0.98, 0.04, 0.04070480651276904),
        # From 29 February the following year has 366 days.
        (D(2024, 2, 29), D(2024, 6, 27), 0.99, Q.PRICE, 0.99, 0.03130434782608696, 0.03106697224344283),
    ],
)
def test_quote_conversions(make_bill, make_context, market, maturity, quote, quote_type, price, rate, yld):
    bill = make_bill(maturity=maturity, quote=quote, quote_type=quote_type)
    ctx = make_context(market)
    assert bill._price(ctx) == pytest.approx(price, abs=1e-12)
    assert bill._discount_rate(ctx) == pytest.approx(rate, abs=1e-12)
    assert bill._yield(ctx) == pytest.approx(yld, abs=1e-12)


def test_settlement_cache_is_keyed_by_market_date_only(bill, make_context):
    assert bill._get_settlement_date(make_context()) == D(2024, 3, 4)
    # Same market date: the cached date, even with no calendar to compute it from.
    assert bill._get_settlement_date(make_context(calendars={})) == D(2024, 3, 4)
    assert bill._get_settlement_date(make_context(D(2024, 3, 4))) == D(2024, 3, 6)
    with pytest.raises(RuntimeError, match=UNKNOWN):
        bill._get_settlement_date(make_context(calendars={}))


def test_set_quote_changes_quote_and_price_only(bill, ctx):
    bill._get_settlement_date(ctx)
    bill._set_quote(0.99, Q.PRICE)
    assert (bill.quote, bill.quote_type, bill._price(ctx)) == (0.99, Q.PRICE, 0.99)
    assert bill._get_settlement_date(ctx) == D(2024, 3, 4)


@pytest.mark.parametrize("quote_type", [Q.SPREAD, Q.CLEAN_PRICE, Q.DIRTY_PRICE, Q(7)])
def test_unsupported_quote_types_fail_in_the_conversions_only(make_bill, ctx, quote_type):
    bill = make_bill(quote_type=quote_type)
    assert len(bill._schedule(ctx)) == len(bill._flows(ctx)) == 1
    for conversion in (bill._price, bill._discount_rate, bill._yield):
        with pytest.raises(RuntimeError, match=UNKNOWN):
            conversion(ctx)


def test_missing_calendar(make_bill, ctx):
    rate_bill = make_bill(calendar="ELSEWHERE")
    for call in (rate_bill._get_settlement_date, rate_bill._schedule, rate_bill._flows, rate_bill._price):
        with pytest.raises(RuntimeError, match=UNKNOWN):
            call(ctx)
    # A price quote needs no schedule.
    assert make_bill(quote=0.99, quote_type=Q.PRICE, calendar="ELSEWHERE")._price(ctx) == 0.99
