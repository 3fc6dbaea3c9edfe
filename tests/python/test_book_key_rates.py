"""Key-rate DV01s and hedges: the key rates at fixed tenors are the same every day and weigh each
maturity by triangles that add up to 1; a curve instrument's own key rate moves it alone; positions
add up; key rates add up to the parallel DV01; a hedge solves exactly in as many instruments as key
rates and by least squares in fewer, showing what is left; a hedge that cannot be solved says why.

Tolerances (vandrel_book.key_rates): the zero curve reprices each instrument to SOLVER_NOISE (1e-9)
per unit of face, so an exposure no bigger than that per unit of face held is none; the key rates
of a position add up to its parallel DV01 to within SUM_RELATIVE_TOLERANCE (1e-5) of it, the
third-order difference of moving rates key by key instead of all at once (1.5e-6 at 30 years),
plus that noise on each of the curves compared.
"""

import datetime as dt

import numpy as np
import pandas as pd
import pytest

from conftest import BOOK_COLUMNS, BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import (HedgeError, build_curves, evaluation_context, generate_book, hedge_book, key_rate_columns,
                          load_inputs, market_data, partitions, run_book, value_partition)
from vandrel_book.key_rates import (KEY_RATE_TENORS, SOLVER_NOISE, SUM_RELATIVE_TOLERANCE, default_hedge_instruments,
                                    key_rate_weights, maturity_labels, tenor_years)
from vandrel_book.run import market_partition


def shipped_curves(book_market_table, key_rates, market_date=BOOK_DATE):
    """(curves, market data, the curve instruments' table at face 1) with these key rates, from the
    market listed longest first: the curve takes quotes in maturity order, not the market's."""
    market, book = load_inputs(book_market_table.iloc[::-1], book_table(), market_date)
    curves, _ = build_curves(market, evaluation_context(market, book, market_date), key_rates=key_rates)
    data = market_data(curves)
    return curves, data, value_partition(data, market_partition(market))


@pytest.fixture(scope="module")
def by_instrument(book_market_table):
    return shipped_curves(book_market_table, "instruments")


@pytest.fixture(scope="module")
def at_tenors(book_market_table):
    return shipped_curves(book_market_table, True)


def value(shipped, rows):
    """The risk table of a book of these rows (BOOK_COLUMNS), as one partition."""
    _, book = load_inputs(BOOK_MARKET, pd.DataFrame(rows, columns=BOOK_COLUMNS), BOOK_DATE)
    [part] = partitions(book)
    return value_partition(shipped[1], part)


def on_market(position_id, instrument_id, face):
    return [position_id, instrument_id, str(face)] + [""] * 11


def own_bond(position_id, face, maturity, coupon, quote, quote_type="RATE"):
    return [position_id, position_id, str(face), "bond", "2021-06-30", "", maturity, coupon, quote, quote_type,
            "ACT_365F", "2", "US-GOVT", "1D"]


def sum_tolerance(row, key_rates):
    return SUM_RELATIVE_TOLERANCE * abs(row["dv01_money"]) + (key_rates + 1) * SOLVER_NOISE * abs(row["face_money"])


@pytest.mark.parametrize("maturities, tenors, weights", [
    # Flat before the first tenor and after the last, a triangle between.
    ([0.1, 1.0, 1.5, 4.0, 5.0, 40.0], [1.0, 2.0, 5.0],
     [[1, 1, 0.5, 0, 0, 0], [0, 0, 0.5, 1 / 3, 0, 0], [0, 0, 0, 2 / 3, 1, 1]]),
    ([3.0, 30.0], [10.0], [[1, 1]]),
])
def test_key_rate_weights_are_triangles_that_add_up_to_one(maturities, tenors, weights):
    found = key_rate_weights(maturities, tenors)
    assert found == pytest.approx(np.array(weights, dtype=float), abs=1e-15)
    assert found.sum(axis=0) == pytest.approx(np.ones(len(maturities)), abs=1e-15)


@pytest.mark.parametrize("text, years", [("3M", 0.25), ("1Y", 1.0), ("2Y6M", 2.5), ("18M", 1.5), ("2W", 14 / 365)])
def test_tenor_years(text, years):
    assert tenor_years(text) == pytest.approx(years, rel=1e-15)


def test_the_key_rates_at_tenors_are_the_same_every_day(book_market_table, at_tenors):
    curves, data, market_table = at_tenors
    assert curves.key_rates.labels == data.key_rate_labels == KEY_RATE_TENORS
    assert key_rate_columns(market_table) == [f"krd_{tenor}_money" for tenor in KEY_RATE_TENORS]
    assert data.discount_factors.shape[0] == 3 + 2 * len(KEY_RATE_TENORS)
    earlier, _, _ = shipped_curves(book_market_table, True, BOOK_DATE - dt.timedelta(days=1))
    assert earlier.key_rates.labels == KEY_RATE_TENORS
    # Every curve instrument's rate moves by 1 bp when all key rates move together.
    assert curves.key_rates.weights.sum(axis=0) == pytest.approx(np.ones(25), abs=1e-15)


def test_a_curve_instrument_is_exposed_to_the_key_rates_by_their_weights_at_its_maturity(at_tenors):
    curves, _, market_table = at_tenors
    curve = market_table.sort_values("maturity_date")
    exposure = curve[key_rate_columns(curve)].to_numpy()
    expected = curves.key_rates.weights.T * curve["dv01_money"].to_numpy()[:, None]
    assert exposure == pytest.approx(expected, rel=SUM_RELATIVE_TOLERANCE, abs=len(KEY_RATE_TENORS) * SOLVER_NOISE)


def test_the_rebuilt_curves_per_instrument_are_shipped_calibrated_with_unique_maturity_names(by_instrument):
    curves, data, market_table = by_instrument
    rebuilt = curves.key_rates
    assert all(repr(curve).endswith("calibrated)") for curve in rebuilt.down + rebuilt.up)
    assert data.discount_factors.shape[0] == 3 + 2 * len(rebuilt.labels) and data.key_rate_labels == rebuilt.labels
    assert (rebuilt.weights == np.eye(25)).all()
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
def test_a_curve_instrument_is_exposed_to_its_own_rate_and_hedged_by_its_opposite(by_instrument, instrument_id,
                                                                                   face):
    _, _, market_table = by_instrument
    table = value(by_instrument, [on_market("P", instrument_id, face)])
    [row] = table.to_dict("records")
    columns = key_rate_columns(table)
    own = columns[market_table.sort_values("maturity_date")["position_id"].tolist().index(instrument_id)]
    assert row[own] == pytest.approx(row["dv01_money"], rel=0, abs=sum_tolerance(row, len(columns)))
    assert np.sign(row[own]) == np.sign(face)
    assert all(abs(row[name]) <= SOLVER_NOISE * abs(face) for name in columns if name != own)

    hedge = hedge_book(table, market_table)
    assert hedge.exact and hedge.instruments.index.tolist() == [instrument_id]
    assert hedge.instruments.loc[instrument_id, "hedge_face_money"] == pytest.approx(-face, rel=1e-12)
    assert hedge.profile["hedged_krd_money"].abs().max() <= 2 * SOLVER_NOISE * abs(face)


def test_a_books_key_rates_are_the_sum_of_its_positions(by_instrument, at_tenors):
    first = own_bond("A", 4e6, "2031-06-30", "0.0175", "0.0431")
    second = own_bond("B", -1.5e6, "2046-11-15", "0.05", "1.0825", "CLEAN_PRICE")
    for shipped in (by_instrument, at_tenors):
        alone = [value(shipped, [rows]) for rows in (first, second)]
        together = value(shipped, [first, second])
        columns = key_rate_columns(together)
        # Each table asked the curves other dates before: their pillars, and answers, differ in the last bits.
        expected = alone[0][columns].iloc[0] + alone[1][columns].iloc[0]
        assert together[columns].sum().to_numpy() == pytest.approx(expected.to_numpy(), rel=1e-12, abs=1e-9)
    # The long one matures before the 8Y8M pillar, which no later rate moves.
    table = value(by_instrument, [first])
    krd = table[key_rate_columns(table)].iloc[0]
    assert krd["krd_8Y8M_money"] > 0 and krd.loc["krd_9Y8M_money":].eq(0.0).all()


def test_a_bill_is_exposed_to_the_first_key_rate_alone_and_a_long_bond_to_the_last(book_market_table):
    shipped = shipped_curves(book_market_table, ("2Y", "10Y"))
    table = value(shipped, [on_market("BILL", "B 09/26/24", 1e6), own_bond("LONG", 1e6, "2050-06-30", "0.04", "0.044")])
    bill, long = table.to_dict("records")
    assert bill["krd_10Y_money"] == 0.0
    assert bill["krd_2Y_money"] == pytest.approx(bill["dv01_money"], abs=sum_tolerance(bill, 2))
    # Its coupons before 10 years move the 2Y key rate a little; its maturity, past the last tenor, none.
    assert 0 < long["krd_2Y_money"] < 0.2 * long["krd_10Y_money"]
    assert long["krd_2Y_money"] + long["krd_10Y_money"] == pytest.approx(long["dv01_money"],
                                                                        abs=sum_tolerance(long, 2))


@pytest.fixture(scope="module")
def generated():
    book = generate_book(BOOK_MARKET, BOOK_DATE, 600, pool=400)
    return run_book(BOOK_MARKET, book, BOOK_DATE, key_rates=True, partition_size=300)


def test_key_rates_add_up_to_the_parallel_dv01(generated):
    table = generated.table
    valued = table[table["error"].isna()]
    columns = key_rate_columns(table)
    assert columns == [f"krd_{tenor}_money" for tenor in KEY_RATE_TENORS]
    apart = (valued[columns].sum(axis=1) - valued["dv01_money"]).abs()
    assert (apart <= valued.apply(sum_tolerance, axis=1, key_rates=len(columns))).all()
    # Not equal: long bonds show the third-order difference, far above the solver's noise.
    assert (apart > SUM_RELATIVE_TOLERANCE / 100 * valued["dv01_money"].abs()).any()


def test_the_default_hedge_is_the_least_squares_in_the_bonds_nearest_2_5_10_and_30_years(generated):
    hedge, market_table = generated.hedge, generated.market_table
    assert hedge.instruments.index.tolist() == ["T 4.500 07/15/26", "T 2.625 02/15/29", "T 4.000 02/15/34",
                                                "T 4.125 08/15/53"]
    assert hedge.instruments.index.tolist() == default_hedge_instruments(market_table, BOOK_DATE)
    assert not hedge.exact and (hedge.selection, hedge.positions) == ("the whole book", generated.run.positions - 1)
    # What is left is orthogonal to every hedge instrument's key-rate DV01s: no change of faces leaves less.
    matrix = market_table.set_index("position_id").loc[hedge.instruments.index, key_rate_columns(market_table)]
    left = hedge.profile["hedged_krd_money"].to_numpy()
    assert matrix.to_numpy() @ left == pytest.approx(np.zeros(4), abs=1e-9 * np.abs(left).sum())
    assert hedge.profile["book_krd_money"].sum() == pytest.approx(hedge.dv01_money, rel=SUM_RELATIVE_TOLERANCE)
    assert hedge.residual_dv01_money == pytest.approx(hedge.profile["hedged_krd_money"].sum(), rel=1e-15)
    assert "by least squares" in hedge.describe() and "DV01 left" in hedge.describe()


def test_a_hedge_in_as_many_instruments_as_key_rates_cancels_each():
    book = generate_book(BOOK_MARKET, BOOK_DATE, 200, pool=100)
    four = run_book(BOOK_MARKET, book, BOOK_DATE, key_rate_tenors=["2Y", "5Y", "10Y", "30Y"], key_rates=True)
    assert four.hedge.exact and len(four.hedge.instruments) == len(four.hedge.profile) == 4
    assert four.hedge.profile["hedged_krd_money"].abs().max() <= four.hedge.tolerance
    # Per curve instrument, a subset: bills reach the bond after the one-year bill at most.
    by_instrument = run_book(BOOK_MARKET, book, BOOK_DATE, key_rates="instruments", hedge_subset=("kind", "bill"))
    bills = by_instrument.hedge
    assert bills.exact and bills.positions == (by_instrument.table["kind"].eq("bill")
                                               & by_instrument.table["error"].isna()).sum()
    assert bills.profile["hedged_krd_money"].abs().max() <= bills.tolerance
    curve = by_instrument.market_table.sort_values("maturity_date")["position_id"]
    assert set(curve.iloc[:6]) <= set(bills.instruments.index) <= set(curve.iloc[:7])


@pytest.mark.parametrize("instruments, message", [
    (["T 4.000 02/15/34", "NOPE"], "the hedge instruments are curve instruments, one or more: not NOPE"),
    (["T 4.000 02/15/34", "T 4.000 02/15/34"], "are linearly dependent: no single hedge in them is best"),
    (None, "10 key rates for 25 curve instruments: name the instruments to hedge key rates at tenors in"),
    ("failed", "the hedge needs T 4.000 02/15/34, which could not be valued: RuntimeError: nothing"),
])
def test_a_hedge_that_cannot_be_solved_says_why(at_tenors, instruments, message):
    _, _, market_table = at_tenors
    table = value(at_tenors, [own_bond("A", 1e6, "2034-06-30", "0.04", "0.0425")])
    if instruments == "failed":
        market_table = market_table.copy()
        row = market_table["position_id"].eq("T 4.000 02/15/34")
        market_table.loc[row, key_rate_columns(table)] = np.nan
        market_table.loc[row, "error"] = "RuntimeError: nothing"
        instruments = ["T 4.000 02/15/34"]
    with pytest.raises(HedgeError, match=message):
        hedge_book(table, market_table, instruments=instruments)


@pytest.mark.parametrize("options, message", [
    ({"key_rate_tenors": ["2Y", "10Y"]}, "key-rate tenors need key rates at tenors"),
    ({"key_rates": "instruments", "key_rate_tenors": ["2Y"]}, "key-rate tenors need key rates at tenors"),
    ({"key_rates": True, "key_rate_tenors": ["10Y", "2Y"]}, "key-rate tenors are above 0 and increase: 10Y, 2Y"),
    ({"key_rates": True, "key_rate_tenors": ["2Y", "ten years"]}, "not a key-rate tenor"),
    ({"key_rates": "curve"}, "key rates are True, 'tenors', 'instruments' or a list of tenors"),
    ({"hedge_instruments": ["T 4.000 02/15/34"]}, "a hedge subset or hedge instruments need key rates"),
])
def test_key_rate_options_are_checked_before_anything_runs(options, message):
    with pytest.raises(ValueError, match=message):
        run_book("no such market.csv", "no such book.csv", BOOK_DATE, **options)


def test_a_result_and_its_hedge_show_in_a_line_and_a_notebook_in_a_few(generated):
    failed = int(generated.table["error"].notna().sum())
    assert repr(generated).startswith(f"BookResult(2024-03-28, 600 positions in this process: {600 - failed} valued, "
                                      f"{failed} failed; market value ")
    assert repr(generated.hedge).startswith(f"Hedge(the whole book: {600 - failed} positions, DV01 ")
    shown = generated._repr_html_()
    # A header and the first five rows of the table, and what is left out.
    assert shown.count("<tr") == 6 and "... and 595 more rows" in shown
    assert f"{600 - failed} valued, {failed} failed" in shown and "hedge of the whole book" in shown
    # The hedge instruments and the profile whole: two header rows each, and a row per instrument and key rate.
    assert generated.hedge._repr_html_().count("<tr") == 4 + len(generated.hedge.instruments) + len(
        generated.hedge.profile)
