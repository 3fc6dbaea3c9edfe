"""The P&L of a book between two market snapshots, explained: the total is what the risk tables of
the two dates and the flows between them give; a later curve that is the earlier one aged leaves
only carry and roll-down, a parallel move of it is all in the parallel part, a small tilt is all in
the curve's parts but for a residual of second order; positions that mature, appear, go or fail
on one side are reported with their reason, and groups add up to the book."""

import datetime as dt

import numpy as np
import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET
from vandrel import date as vd
from vandrel_book import InputError, build_curves, evaluation_context, load_inputs, run_book
from vandrel_book.explain import EXPLAINED, FAILED, GONE, MATURED, NEW, explain_book, tenor_column
from vandrel_book.instruments import make_instrument
from vandrel_book.key_rates import KEY_RATE_TENORS

LATER = dt.date(2024, 4, 26)  # Friday: the bill of 25 April has matured, T+1 settles on Monday 29 April
ON_MARKET = ["T 4.000 02/15/34", "T 4.125 08/15/53", "T 4.250 10/15/25", "B 06/27/24", "B 04/25/24"]


def market0():
    return pd.read_csv(BOOK_MARKET, dtype=str, keep_default_na=False)


def book():
    rows = pd.DataFrame({"position_id": [f"P{n}" for n in range(len(ON_MARKET))], "instrument_id": ON_MARKET,
                         "face": [1e6, -2e6, 3e6, 5e6, 1e6], "desk": ["rates", "rates", "flow", "flow", "flow"]})
    return rows


def aged_market(move=lambda years: 0.0 * years):
    """The later market priced off the earlier zero curve aged to LATER and moved by ``move`` (decimal
    at t years): bills by price, bonds by dirty price, the bill that matured left out."""
    earlier, positions = load_inputs(BOOK_MARKET, book(), BOOK_DATE)
    ctx0 = evaluation_context(earlier, positions, BOOK_DATE)
    curves, _ = build_curves(earlier, ctx0)
    ctx1 = evaluation_context(earlier, positions, LATER)
    aged_by = LATER - BOOK_DATE
    later = market0()[lambda table: table["id"] != "B 04/25/24"].reset_index(drop=True)
    for row, terms in earlier.instruments[earlier.instruments["id"].isin(later["id"])].reset_index(drop=True).iterrows():
        instrument = make_instrument(terms.drop("id").to_dict())
        value = 0.0
        for day, _, amount in instrument._flows(ctx1):
            years = (day - LATER).days / 365
            value += amount * curves.zero._get_df(ctx0, day - aged_by, vd.DCM.ACT_365F) * np.exp(-move(years) * years)
        later.loc[row, ["quote", "quote_type"]] = [repr(float(value)), "PRICE" if terms["kind"] == "bill" else "DIRTY_PRICE"]
    return later


@pytest.fixture(scope="module")
def unmoved():
    return explain_book((BOOK_MARKET, aged_market()), book(), (BOOK_DATE, LATER), group_by=["desk"])


CURVE_COLUMNS = ["curve_parallel_money", *[tenor_column(tenor) for tenor in KEY_RATE_TENORS]]


def test_the_total_is_what_the_two_dates_value_and_pay(unmoved):
    table = unmoved.table.set_index("position_id")
    before = run_book(BOOK_MARKET, book(), BOOK_DATE).table.set_index("position_id")
    after = run_book(aged_market(), book().iloc[:-1], LATER).table.set_index("position_id")
    live = table.index[table["status"].eq(EXPLAINED)]
    assert list(live) == ["P0", "P1", "P2", "P3"]
    pd.testing.assert_series_equal(table.loc[live, "value0_money"], before.loc[live, "market_value_money"],
                                   check_names=False)
    pd.testing.assert_series_equal(table.loc[live, "value1_money"], after.loc[live, "market_value_money"],
                                   check_names=False)
    # Of the bonds, the note of October 2025 alone paid a coupon between the dates, on 15 April.
    assert table.loc["P2", "received_money"] == pytest.approx(0.0425 / 2 * 3e6, rel=1e-12)
    assert table.loc[["P0", "P1", "P3"], "received_money"].eq(0).all()
    parts = table[[*["carry_money", "roll_down_money"], *CURVE_COLUMNS, "spread_money", "residual_money"]]
    np.testing.assert_allclose(parts.sum(axis=1), table["total_pnl_money"], rtol=1e-12, atol=1e-6)


def test_a_later_curve_that_is_the_earlier_aged_leaves_carry_and_roll_down(unmoved):
    table = unmoved.table[unmoved.table["status"].eq(EXPLAINED)]
    # The later market's instruments reprice the aged curve to the bootstrap's tolerance: the curve
    # values them as the aged curve does, though its rates between its pillars part from the aged
    # curve's by a few bp (its pillars are the maturities, the aged curve's a month later), which
    # its parts show and the residual, their effect on each other, all but cancels.
    noise = 1e-8 * table["face_money"].abs()
    curve = table[CURVE_COLUMNS].sum(axis=1)
    assert ((curve + table["residual_money"]).abs() <= noise).all()
    assert (table["spread_money"].abs() <= noise).all()
    assert (table["residual_money"].abs() <= 1e-6 * table["face_money"].abs()).all()
    assert (table["carry_money"] + table["roll_down_money"] - table["total_pnl_money"]).abs().le(noise).all()


@pytest.mark.parametrize(("move", "parallel"), [(lambda years: 0.0005 + 0.0 * years, True),
                                                (lambda years: 0.0002 * np.minimum(years, 10) / 10, False)])
def test_small_moves_are_in_the_curves_parts_and_the_residual_is_of_second_order(unmoved, move, parallel):
    moved = explain_book((BOOK_MARKET, aged_market(move)), book(), (BOOK_DATE, LATER)).table
    live = moved["status"].eq(EXPLAINED)
    before, after = unmoved.table[live], moved[live]
    change = after["total_pnl_money"] - before["total_pnl_money"]
    parts = after[CURVE_COLUMNS].sum(axis=1) - before[CURVE_COLUMNS].sum(axis=1)
    # Carry and roll-down do not see the later curve: a move of it is all in the curve's parts.
    assert ((change - parts).abs() <= 1e-3 * change.abs() + 1e-6 * after["face_money"].abs()).all()
    assert (after["residual_money"].abs() <= 1e-3 * parts.abs() + 1e-6 * after["face_money"].abs()).all()
    tenors = CURVE_COLUMNS[1:]
    moved_tenors = (after[tenors] - before[tenors]).abs().sum(axis=1)
    if parallel:
        # All in the parallel part but for the tenors' parts seen from a rate 5 bp away: second order.
        assert (moved_tenors <= 5e-3 * change.abs() + 1e-6 * after["face_money"].abs()).all()
    else:
        assert (moved_tenors > 0.1 * change.abs()).any()


def test_positions_that_mature_appear_go_or_fail_are_reported():
    later = aged_market()
    later = pd.concat([later[later["id"] != "B 06/27/24"], later[later["id"] == "B 06/27/24"].assign(
        id="B NEW", issue_date="2024-04-25")])
    positions = pd.concat([book(), pd.DataFrame({
        "position_id": ["N1", "F1"], "instrument_id": ["B NEW", "OLD"], "face": [1e6, 1e6], "desk": ["new", "old"],
        "kind": ["", "bond"], "issue_date": ["", "2014-02-15"], "maturity_date": ["", "2024-02-15"],
        "coupon": ["", "0.0275"], "quote": ["", "0.05"], "quote_type": ["", "RATE"], "day_count": ["", "ACT_365F"],
        "frequency": ["", "2"], "calendar": ["", "US-GOVT"], "settlement_lag": ["", "T+1"]})], ignore_index=True)
    result = explain_book((BOOK_MARKET, later), positions, (BOOK_DATE, LATER), group_by=["desk"])
    table = result.table.set_index("position_id")
    assert table["status"].to_dict() == {"P0": EXPLAINED, "P1": EXPLAINED, "P2": EXPLAINED, "P3": GONE,
                                         "P4": MATURED, "N1": NEW, "F1": FAILED}
    matured = table.loc["P4"]
    assert matured["received_money"] == 1e6
    assert matured["total_pnl_money"] == matured["carry_money"] == pytest.approx(1e6 - matured["value0_money"])
    assert matured["residual_money"] == 0
    assert table.loc["F1", "error"].startswith("at the earlier date: Settlement Date is past Maturity")
    assert table.loc[["P3", "N1", "F1"], "total_pnl_money"].isna().all()
    totals = result.totals.set_index("scope")
    book_total = totals.loc["book"]
    assert (book_total["explained"], book_total["matured"], book_total["gone"], book_total["new"],
            book_total["failed"]) == (3, 1, 1, 1, 1)
    assert totals.loc["group", "total_pnl_money"].sum() == pytest.approx(book_total["total_pnl_money"], rel=1e-12)


def test_the_snapshots_are_checked_together():
    with pytest.raises(InputError) as raised:
        explain_book((BOOK_MARKET, market0().assign(quote="x")), book().assign(instrument_id="NOPE"),
                     (BOOK_DATE, LATER), group_by=["trader"])
    reasons = {problem.reason.split(":")[0] for problem in raised.value.problems}
    assert {"not a finite number", "'NOPE' is in neither market and the row gives no terms"} <= reasons
    with pytest.raises(ValueError, match="the later market date comes after the earlier one"):
        explain_book((BOOK_MARKET, BOOK_MARKET), book(), (BOOK_DATE, BOOK_DATE))
