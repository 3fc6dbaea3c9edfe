"""Key-rate DV01s and hedges: a curve instrument is exposed to its own rate only and hedged by its
opposite, positions add up, key rates add up to the parallel DV01, and a hedge that cannot be
solved says why.

Tolerances (vandrel_book.key_rates): the zero curve reprices each instrument to SOLVER_NOISE (1e-9)
per unit of face, so an exposure no bigger than that per unit of face held is none; the key rates
of a position add up to its parallel DV01 to within SUM_RELATIVE_TOLERANCE (1e-5) of it, the
third-order difference of moving rates one at a time instead of all at once (1.5e-6 at 30 years),
plus that noise on each of the curves compared.
"""

import datetime as dt

import numpy as np
import pandas as pd
import pytest

from conftest import BOOK_COLUMNS, BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import (HedgeError, build_curves, evaluation_context, generate_book, hedge_book, key_rate_columns,
                          load_inputs, market_data, partitions, run_book, value_partition)
from vandrel_book.key_rates import SOLVER_NOISE, SUM_RELATIVE_TOLERANCE, maturity_labels
from vandrel_book.run import market_partition


@pytest.fixture(scope="module")
def shipped(book_market_table):
    """(the curves with their key-rate rebuilds and the market data made of them, the curve instruments'
    table at face 1), from the market listed longest first: the curve takes quotes in maturity order,
    not the market's."""
    market, book = load_inputs(book_market_table.iloc[::-1], book_table(), BOOK_DATE)
    curves, _ = build_curves(market, evaluation_context(market, book, BOOK_DATE), key_rates=True)
    data = market_data(curves)
    return (curves, data), value_partition(data, market_partition(market))


def value(shipped_curves, rows):
    """The risk table of a book of these rows (BOOK_COLUMNS), as one partition."""
    _, book = load_inputs(BOOK_MARKET, pd.DataFrame(rows, columns=BOOK_COLUMNS), BOOK_DATE)
    [part] = partitions(book)
    return value_partition(shipped_curves[1], part)


def on_market(position_id, instrument_id, face):
    return [position_id, instrument_id, str(face)] + [""] * 11


def own_bond(position_id, face, maturity, coupon, quote, quote_type="RATE"):
    return [position_id, position_id, str(face), "bond", "2021-06-30", "", maturity, coupon, quote, quote_type,
            "ACT_365F", "2", "US-GOVT", "1D"]


def sum_tolerance(row, instruments):
    return SUM_RELATIVE_TOLERANCE * abs(row["dv01_money"]) + (instruments + 1) * SOLVER_NOISE * abs(row["face_money"])


def test_the_rebuilt_curves_are_shipped_calibrated_with_unique_maturity_names(shipped):
    (curves, data), market_table = shipped
    rebuilt = curves.key_rates
    assert all(repr(curve).endswith("calibrated)") for curve in rebuilt.down + rebuilt.up)
    assert data.discount_factors.shape[0] == 3 + 2 * len(rebuilt.labels) and data.key_rate_labels == rebuilt.labels
    columns = key_rate_columns(market_table)
    assert columns[:7] == ["krd_1M_money", "krd_2M_money", "krd_3M_money", "krd_4M_money", "krd_6M_money",
                           "krd_1Y_money", "krd_1Y2M_money"]
    assert columns[-1] == "krd_29Y5M_money" and len(set(columns)) == len(columns) == 25


@pytest.mark.parametrize("market_date, maturities, labels", [
    (dt.date(2024, 3, 28), [dt.date(2024, 4, 4), dt.date(2024, 4, 25), dt.date(2025, 3, 20), dt.date(2026, 7, 15)],
     ["1W", "1M", "1Y", "2Y4M"]),
    # Two maturities a week apart round to the same month: both are named by their dates.
    (dt.date(2024, 3, 28), [dt.date(2034, 2, 15), dt.date(2034, 2, 22), dt.date(2044, 3, 28)],
     ["2034-02-15", "2034-02-22", "20Y"]),
])
def test_maturity_labels(market_date, maturities, labels):
    assert maturity_labels(maturities, market_date) == labels


@pytest.mark.parametrize("instrument_id, face", [
    ("B 04/25/24", 5e6),            # the first pillar, a bill by discount rate
    ("T 2.250 11/15/27", -3e6),     # quoted by clean price, short
    ("T 4.375 05/15/40", 1e6),
    ("T 4.125 08/15/53", 2e6),      # the last pillar
])
def test_a_curve_instrument_is_exposed_to_its_own_rate_and_hedged_by_its_opposite(shipped, instrument_id, face):
    shipped_curves, market_table = shipped
    table = value(shipped_curves, [on_market("P", instrument_id, face)])
    [row] = table.to_dict("records")
    columns = key_rate_columns(table)
    own = columns[market_table.sort_values("maturity_date")["position_id"].tolist().index(instrument_id)]
    assert row[own] == pytest.approx(row["dv01_money"], rel=0, abs=sum_tolerance(row, len(columns)))
    assert np.sign(row[own]) == np.sign(face)
    assert all(abs(row[name]) <= SOLVER_NOISE * abs(face) for name in columns if name != own)

    hedge = hedge_book(table, market_table).profile.set_index("instrument_id")
    assert hedge.loc[instrument_id, "hedge_face_money"] == pytest.approx(-face, rel=1e-12)
    assert (hedge.drop(instrument_id)["hedge_face_money"] == 0.0).all()
    assert hedge["hedged_krd_money"].abs().max() <= 2 * SOLVER_NOISE * abs(face)


def test_a_books_key_rates_are_the_sum_of_its_positions(shipped):
    shipped_curves, market_table = shipped
    first = own_bond("A", 4e6, "2031-06-30", "0.0175", "0.0431")
    second = own_bond("B", -1.5e6, "2046-11-15", "0.05", "1.0825", "CLEAN_PRICE")
    alone = [value(shipped_curves, [rows]) for rows in (first, second)]
    together = value(shipped_curves, [first, second])
    columns = key_rate_columns(together)
    # Each table asked the curves other dates before: their pillars, and answers, differ in the last bits.
    expected = alone[0][columns].iloc[0] + alone[1][columns].iloc[0]
    assert hedge_book(together, market_table).profile["book_krd_money"].to_numpy() == pytest.approx(
        expected.to_numpy(), rel=1e-12, abs=1e-9)
    # The long one matures before the 8Y8M pillar, which no later rate moves; the short one is short.
    krd = alone[0][columns].iloc[0]
    assert krd["krd_8Y8M_money"] > 0 and krd.loc["krd_9Y8M_money":].eq(0.0).all()
    assert alone[1]["krd_23Y2M_money"].iloc[0] < 0


@pytest.fixture(scope="module")
def generated():
    book = generate_book(BOOK_MARKET, BOOK_DATE, 600, pool=400)
    return run_book(BOOK_MARKET, book, BOOK_DATE, key_rates=True, partition_size=300)


def test_key_rates_add_up_to_the_parallel_dv01(generated):
    table = generated.table
    valued = table[table["error"].isna()]
    columns = key_rate_columns(table)
    apart = (valued[columns].sum(axis=1) - valued["dv01_money"]).abs()
    assert (apart <= valued.apply(sum_tolerance, axis=1, instruments=len(columns))).all()
    # Not equal: long bonds show the third-order difference, far above the solver's noise.
    assert (apart > SUM_RELATIVE_TOLERANCE / 100 * valued["dv01_money"].abs()).any()


def test_the_hedge_of_a_book_and_of_a_subset_cancels_every_key_rate(generated):
    table, market_table = generated.table, generated.market_table
    whole = generated.hedge
    assert (whole.selection, whole.positions) == ("the whole book", table["error"].isna().sum())
    bills = hedge_book(table, market_table, ("kind", "bill"))
    assert bills.positions == (table["kind"].eq("bill") & table["error"].isna()).sum()
    for hedge in (whole, bills):
        assert hedge.profile["hedged_krd_money"].abs().max() <= hedge.tolerance
        assert hedge.profile["book_krd_money"].sum() == pytest.approx(hedge.dv01_money, rel=SUM_RELATIVE_TOLERANCE)
    # Bills reach the bond after the one-year bill at most: the bonds beyond get no hedge.
    assert bills.profile["hedge_face_money"].iloc[:6].ne(0.0).all()
    assert bills.profile["hedge_face_money"].iloc[7:].eq(0.0).all()


@pytest.mark.parametrize("spoil, message", [
    ("failed", "the hedge needs T 4.000 02/15/34, which could not be valued: RuntimeError: nothing"),
    ("dependent", "are linearly dependent: no hedge in them cancels the book's"),
])
def test_a_hedge_that_cannot_be_solved_says_why(shipped, spoil, message):
    shipped_curves, market_table = shipped
    table = value(shipped_curves, [own_bond("A", 1e6, "2034-06-30", "0.04", "0.0425")])
    spoilt = market_table.copy()
    columns = key_rate_columns(table)
    row = spoilt.index[spoilt["position_id"].eq("T 4.000 02/15/34")][0]
    if spoil == "failed":
        spoilt.loc[row, columns] = np.nan
        spoilt.loc[row, "error"] = "RuntimeError: nothing"
    else:
        before = spoilt.index[spoilt["position_id"].eq("T 4.500 11/15/33")][0]
        spoilt.loc[row, columns] = spoilt.loc[before, columns].to_numpy()
    with pytest.raises(HedgeError, match=message):
        hedge_book(table, spoilt)


def test_a_result_and_its_hedge_show_in_a_line_and_a_notebook_in_a_few(generated):
    failed = int(generated.table["error"].notna().sum())
    assert repr(generated).startswith(f"BookResult(2024-03-28, 600 positions in this process: {600 - failed} valued, "
                                      f"{failed} failed; market value ")
    assert repr(generated.hedge).startswith(f"Hedge(the whole book: {600 - failed} positions, DV01 ")
    shown = generated._repr_html_()
    # A header and the first five rows of the table, and what is left out.
    assert shown.count("<tr") == 6 and "... and 595 more rows" in shown
    assert f"{600 - failed} valued, {failed} failed" in shown and "hedge of the whole book" in shown
    # Its profile whole: two header rows, the columns and the name of the index, and a row per key rate.
    assert generated.hedge._repr_html_().count("<tr") == 2 + len(generated.hedge.profile)
