"""Bonds: remaining schedule, flows, accrued interest, prices and the three yield conventions."""

import datetime as dt
import pickle
import struct

import pytest

from conftest import exact_message
from vandrel import rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
Y = rates.YieldCalcType
UNKNOWN = exact_message("Caught an unknown exception!")
# Accrual ends of the sample bond; 2028-01-15 and 2028-07-15 are Saturdays paid on Monday.
ACCRUAL_ENDS = [D(2024, 7, 15), D(2025, 1, 15), D(2025, 7, 15), D(2026, 1, 15), D(2026, 7, 15), D(2027, 1, 15),
                D(2027, 7, 15), D(2028, 1, 15), D(2028, 7, 15), D(2029, 1, 15)]
PAY_DATES = [d + dt.timedelta(days=2) if d.weekday() == 5 else d for d in ACCRUAL_ENDS]


def days(a, b):
    return (b - a).days


def single(x):
    """x rounded to single precision, as full schedules carry their year fractions."""
    return struct.unpack("f", struct.pack("f", x))[0]


def street_by_sum(y, c, periods, first_yf, payments):
    """STREET dirty price as the plain sum of discounted coupons and redemption."""
    df = 1 / (1 + y / periods)
    coupons = sum(c / periods * df**k for k in range(payments))
    return df ** min(periods * first_yf, 1.0) * (coupons + df ** (payments - 1))


def test_surface(bond):
    assert isinstance(bond, rates.DebtInstrument)
    assert (bond.dated_date, bond.coupon_rate, bond.yield_type) == (D(2024, 1, 15), 0.05, Y.STREET)
    assert isinstance(bond.pay_freq, vd.Tenor)
    names = ["_accrued_interests", "_dirty_price", "_clean_price", "_yield"]
    assert [n for n in vars(rates.Bond) if n in names or n in ("_schedule", "_flows")] == names


def test_settlement_mid_period(make_bond, ctx):
    bond = make_bond(notional=100.0)
    schedule = bond._schedule(ctx)
    starts = [D(2024, 3, 4)] + ACCRUAL_ENDS[:-1]
    assert [row[:3] for row in schedule] == [(s, e, days(s, e)) for s, e in zip(starts, ACCRUAL_ENDS)]
    assert [row[4] for row in schedule] == PAY_DATES
    # Recomputed rows keep full double precision.
    assert [row[3] for row in schedule] == pytest.approx([days(s, e) / 365 for s, e in zip(starts, ACCRUAL_ENDS)],
                                                         abs=1e-15)

    accrued = 5 * 49 / 365
    assert bond._accrued_interests(ctx) == pytest.approx(accrued, abs=1e-12)
    flows = bond._flows(ctx)
    assert [f[0] for f in flows] == PAY_DATES
    assert [f[1] for f in flows] == pytest.approx([days(D(2024, 3, 4), p) / 365 for p in PAY_DATES], abs=1e-15)
    expected = [5 * days(s, e) / 365 for s, e in zip(starts, ACCRUAL_ENDS)]
    expected[0] += accrued
    expected[-1] += 100
    assert [f[2] for f in flows] == pytest.approx(expected, abs=1e-12)
    assert flows[0][2] == pytest.approx(5 * 182 / 365, abs=1e-12)


def test_settlement_on_a_coupon_date(bond, make_context):
    ctx = make_context(D(2024, 7, 13))
    assert bond._accrued_interests(ctx) == 0.0
    schedule = bond._schedule(ctx)
    assert schedule[0][:3] == (D(2024, 7, 15), D(2025, 1, 15), 184)
    assert len(schedule) == 9
    assert bond._flows(ctx)[0][2] == pytest.approx(0.05 * 184 / 365, abs=1e-15)


# Before the dated date nothing has accrued: the first flow is the whole first coupon.
def test_settlement_before_the_dated_date(bond, make_context):
    ctx = make_context(D(2023, 12, 1))
    schedule = bond._schedule(ctx)
    starts = [D(2024, 1, 15)] + ACCRUAL_ENDS[:-1]
    assert schedule == [(s, e, days(s, e), single(days(s, e) / 365), p)
                        for s, e, p in zip(starts, ACCRUAL_ENDS, PAY_DATES)]
    assert bond._accrued_interests(ctx) == 0.0
    assert bond._flows(ctx)[0] == (D(2024, 7, 15), days(D(2023, 12, 4), D(2024, 7, 15)) / 365,
                                   0.05 * single(182 / 365))


# Settlement on the maturity date leaves nothing to pay: STREET values that at 0.
def test_settlement_on_maturity(bond, make_context):
    ctx = make_context(D(2029, 1, 11))
    assert bond._schedule(ctx) == []
    assert bond._flows(ctx) == []
    assert bond._dirty_price(ctx) == 0.0


def test_settlement_after_maturity_fails(bond, make_context):
    ctx = make_context(D(2029, 1, 14))
    for call in (bond._schedule, bond._flows, bond._dirty_price):
        with pytest.raises(RuntimeError, match=UNKNOWN):
            call(ctx)


def test_single_remaining_row_pays_accrued_coupon_and_notional(make_bond, make_context):
    flows = make_bond(notional=100.0)._flows(make_context(D(2028, 7, 20)))
    assert flows == [(D(2029, 1, 15), pytest.approx(175 / 365), pytest.approx(100 + 5 * 184 / 365, abs=1e-12))]


@pytest.mark.parametrize("quote_type, quote", [(Q.RATE, 0.05), (Q.CLEAN_PRICE, 0.98), (Q.DIRTY_PRICE, 1.01)])
def test_prices_from_each_quote_type(make_bond, ctx, quote_type, quote):
    bond = make_bond(quote=quote, quote_type=quote_type)
    accrued = bond._accrued_interests(ctx)
    dirty, clean, yld = bond._dirty_price(ctx), bond._clean_price(ctx), bond._yield(ctx)
    assert dirty - clean == pytest.approx(accrued, abs=1e-15)
    # Yield and dirty price agree under STREET whichever of them was quoted.
    assert make_bond(quote=yld)._dirty_price(ctx) == pytest.approx(dirty, abs=1e-9)
    expected = {Q.RATE: yld, Q.CLEAN_PRICE: clean, Q.DIRTY_PRICE: dirty}[quote_type]
    assert expected == quote


def test_price_quote_is_refused(make_bond, ctx):
    bond = make_bond(quote=0.99, quote_type=Q.PRICE)
    for call in (bond._dirty_price, bond._clean_price, bond._yield):
        with pytest.raises(RuntimeError, match=UNKNOWN):
            call(ctx)


@pytest.mark.parametrize("yield_type", [Y.CURRENT_YIELD, Y.SIMPLE_YIELD, Y.STREET])
def test_yield_round_trip(make_bond, ctx, yield_type):
    dirty = make_bond(quote=0.043, yield_type=yield_type)._dirty_price(ctx)
    bond = make_bond(quote=dirty, quote_type=Q.DIRTY_PRICE, yield_type=yield_type)
    assert bond._yield(ctx) == pytest.approx(0.043, abs=1e-8)


def test_current_yield_divides_the_yield_by_the_coupon(make_bond, ctx):
    bond = make_bond(quote=0.05, yield_type=Y.CURRENT_YIELD)
    assert bond._dirty_price(ctx) == pytest.approx(1 + 0.05 * 49 / 365, abs=1e-15)


def test_simple_yield_measures_time_without_leap_days_whatever_the_day_count(make_bond, ctx):
    bond = make_bond(maturity=D(2025, 1, 15), quote=0.04, yield_type=Y.SIMPLE_YIELD, dcm=vd.DCM.ACT_360)
    t = 317 / 365
    assert bond._dirty_price(ctx) == pytest.approx(0.05 * 49 / 360 + (1 / t + 0.05) / (1 / t + 0.04), abs=1e-15)


@pytest.mark.parametrize(
    "market, settlement, payments, y",
    [
        (D(2024, 3, 1), D(2024, 3, 4), 10, 0.06),
        (D(2028, 3, 1), D(2028, 3, 3), 2, 0.06),
        (D(2024, 3, 1), D(2024, 3, 4), 10, -0.01),
        # At a zero yield the value is the undiscounted sum: 1 + 10 coupons of 2.5%.
        (D(2024, 3, 1), D(2024, 3, 4), 10, 0.0),
    ],
)
def test_street_is_the_discounted_sum(make_bond, make_context, market, settlement, payments, y):
    first_yf = days(settlement, D(2024, 7, 15) if payments == 10 else D(2028, 7, 15)) / 365
    dirty = make_bond(quote=y)._dirty_price(make_context(market))
    assert dirty == pytest.approx(street_by_sum(y, 0.05, 2, first_yf, payments), abs=1e-14)
    if y == 0.0:
        assert dirty == pytest.approx(1.25, abs=1e-15)


@pytest.mark.parametrize("pay_freq, periods", [("1Y", 1), ("12M", 1), ("6M", 2), ("5M", 2), ("3M", 4), ("1M", 12)])
def test_street_coupons_per_year(make_bond, ctx, pay_freq, periods):
    dated = D(2024, 2, 20)
    maturity = vd.add_tenor(dated, vd.Tenor(pay_freq), vd.HolidayCalendar(), vd.BDC.NO_ADJ)
    bond = make_bond(maturity=maturity, dated=dated, quote=0.04, pay_freq=pay_freq)
    yf = min(periods * days(D(2024, 3, 4), maturity) / 365, 1.0)
    expected = (1 + 0.05 / periods) / (1 + 0.04 * yf / periods)
    assert bond._dirty_price(ctx) == pytest.approx(expected, abs=1e-15)


# 0M and -6M cannot make a schedule; with maturity on the dated date the schedule is
# empty and the coupon count alone must refuse them (no division by zero).
@pytest.mark.parametrize("pay_freq, maturity", [("2Y", D(2029, 1, 15)), ("1W", D(2029, 1, 15)),
                                                ("10D", D(2029, 1, 15)), ("13M", D(2029, 1, 15)),
                                                ("0M", D(2024, 1, 15)), ("-6M", D(2024, 1, 15))])
def test_street_refuses_other_pay_frequencies(make_bond, make_context, pay_freq, maturity):
    bond = make_bond(maturity=maturity, pay_freq=pay_freq)
    with pytest.raises(RuntimeError, match=UNKNOWN):
        bond._dirty_price(make_context(D(2023, 12, 1)))


def test_schedule_refuses_a_frequency_that_does_not_move(make_bond, ctx):
    with pytest.raises(ValueError, match="0M"):
        make_bond(pay_freq="0M")._schedule(ctx)


@pytest.mark.parametrize("yield_type", [Y(2), Y(3), Y(9)])
def test_unsupported_yield_types(make_bond, ctx, yield_type):
    with pytest.raises(RuntimeError, match=UNKNOWN):
        make_bond(yield_type=yield_type)._dirty_price(ctx)


def test_caches_are_keyed_by_market_date_only(bond, make_context):
    first = make_context()
    results = [bond._schedule(first), bond._flows(first), bond._accrued_interests(first), bond._dirty_price(first)]
    no_calendars = make_context(calendars={})
    assert [bond._schedule(no_calendars), bond._flows(no_calendars), bond._accrued_interests(no_calendars),
            bond._dirty_price(no_calendars)] == results
    with pytest.raises(RuntimeError, match=UNKNOWN):
        bond._flows(make_context(D(2024, 3, 4), calendars={}))


def test_remembered_results_match_a_fresh_computation(make_bond, make_context):
    """Yields and accrued interest are remembered against the caches they come from; a copy (which
    remembers nothing) computes them afresh from the same caches, through quote changes and contexts
    with other market dates and other calendars for the same market date."""
    holiday = vd.HolidayCalendar.__new__(vd.HolidayCalendar)
    holiday.__setstate__((1, "H", [D(2024, 3, 4)], [0, 6]))
    plain, other = make_context(), make_context(calendars={"CAL": holiday})
    later = make_context(D(2024, 3, 8))
    for yield_type in (rates.YieldCalcType.STREET, rates.YieldCalcType.CURRENT_YIELD, rates.YieldCalcType.SIMPLE_YIELD):
        bond = make_bond(quote=0.97, quote_type=Q.CLEAN_PRICE, yield_type=yield_type)
        for ctx, quote in [(plain, 0.97), (plain, 0.97), (later, 0.97), (other, 0.97), (other, 0.98), (plain, 0.98),
                           (other, 0.97)]:
            if quote != bond.quote:
                bond._set_quote(quote, Q.CLEAN_PRICE)
            if ctx is later:
                bond._get_settlement_date(ctx)
                continue
            fresh = pickle.loads(pickle.dumps(bond))
            assert (bond._yield(ctx), bond._accrued_interests(ctx)) == (fresh._yield(ctx), fresh._accrued_interests(ctx))
