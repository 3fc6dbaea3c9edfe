"""Inputs of the book-risk job: every bad value of the market and the book is reported once, with
its file, row, column and reason, all of them together, before anything is computed."""

import datetime as dt
import math

import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import InputError, Problem, load_inputs

# Market rows: the first bill, the first bond, a bond quoted by clean price, the bond P1 holds.
BILL_ROW, BOND_ROW, PRICED_ROW, HELD_ROW = 1, 7, 12, 19
LAG_LIMITS = "a settlement lag is T+0 to T+30, or 0D to 366D, 52W, 12M or 1Y"


def write_inputs(tmp_path, market, book):
    market_path, book_path = tmp_path / "market.csv", tmp_path / "book.csv"
    market.to_csv(market_path, index=False)
    book.to_csv(book_path, index=False)
    return market_path, book_path


def test_valid_inputs_are_typed_and_positions_share_equal_instruments(book_market_table, tmp_path):
    market, book = load_inputs(*write_inputs(tmp_path, book_market_table, book_table()), BOOK_DATE)
    assert len(market.instruments) == 25 and market.instruments["kind"].value_counts().to_dict() == {"bond": 19,
                                                                                                     "bill": 6}
    keys = book.positions.set_index("position_id")["instrument"]
    assert keys["P1"] == keys["P6"] and keys.nunique() == 7
    # A market position takes the market's terms and quote, unless it has a mark of its own.
    held = book.instruments.loc[keys["P1"]]
    assert (held["kind"], held["quote"], held["quote_type"], held["coupon"]) == ("bond", 0.983984375, "CLEAN_PRICE",
                                                                                0.04)
    assert book.instruments.loc[keys["P5"], ["quote", "quote_type"]].tolist() == [1.025, "CLEAN_PRICE"]
    bill = book.instruments.loc[keys["P4"]]
    assert (bill["dated_date"], bill["coupon"], bill["frequency"], bill["yield_type"]) == (
        bill["issue_date"], 0.0, 0, "")
    assert book.positions["face"].tolist() == [1e6, -2.5e6, 3e6, 5e5, 2e6, -7.5e5, 1e6, 4e6]


DROP = object()
# (table, row, column, new value or DROP for the whole column) -> (row, column, reason) of the one problem.
CASES = {
    "missing column": (("market", None, "coupon", DROP),
                       (None, "coupon", "missing column")),
    "impossible date": (("market", BOND_ROW, "issue_date", "2015-02-30"),
                        (BOND_ROW, "issue_date", "not a date (YYYY-MM-DD): '2015-02-30'")),
    "maturity before issue": (("market", BOND_ROW, "issue_date", "2026-05-15"),
                              (BOND_ROW, "maturity_date", "the maturity is not after the issue date")),
    "unknown day count": (("market", BOND_ROW, "day_count", "30/360"),
                          (BOND_ROW, "day_count", "unknown day count '30/360'")),
    "day count the library cannot count": (("market", BOND_ROW, "day_count", "act/act"),
                                           (BOND_ROW, "day_count", "the library cannot count days by ACT_ACT")),
    "unknown calendar": (("market", BOND_ROW, "calendar", "NYSE"),
                         (BOND_ROW, "calendar", "unknown calendar 'NYSE'")),
    "coupon in percent": (("market", BOND_ROW, "coupon", "2.125"),
                          (BOND_ROW, "coupon", "coupon 2.125 looks like a percentage")),
    "yield in percent": (("market", BOND_ROW, "quote", "4.98"),
                         (BOND_ROW, "quote", "rate 4.98 looks like a percentage")),
    "price per 100": (("market", PRICED_ROW, "quote", "93.07"),
                      (PRICED_ROW, "quote", "looks like a price per 100")),
    "NaN quote": (("market", BOND_ROW, "quote", "nan"),
                  (BOND_ROW, "quote", "not a finite number: 'nan'")),
    "repeated id": (("market", BOND_ROW + 1, "id", "T 2.125 05/15/25"),
                    (BOND_ROW + 1, "id", "'T 2.125 05/15/25' is repeated")),
    "repeated id a position holds": (("market", HELD_ROW + 1, "id", "T 4.000 02/15/34"),
                                     (HELD_ROW + 1, "id", "'T 4.000 02/15/34' is repeated")),
    "bill rate read as a price": (("market", BILL_ROW, "quote_type", "PRICE"),
                                  (BILL_ROW, "quote", "bill price 0.0527 implies a yield of")),
    "bill by clean price": (("market", BILL_ROW, "quote_type", "CLEAN_PRICE"),
                            (BILL_ROW, "quote_type", "a bill is not quoted by CLEAN_PRICE")),
    "maturity on a Saturday": (("market", BOND_ROW, "maturity_date", "2025-05-17"),
                               (BOND_ROW, "maturity_date", "2025-05-17 (Saturday) is not a business day in US-GOVT")),
    "maturity on a holiday": (("market", BOND_ROW, "maturity_date", "2025-05-26"),
                              (BOND_ROW, "maturity_date", "2025-05-26 (Monday) is not a business day in US-GOVT")),
    "matured curve instrument": (("market", BILL_ROW, "maturity_date", "2024-03-27"),
                                 (BILL_ROW, "maturity_date", "matures on or before the market date 2024-03-28")),
    "unknown frequency": (("market", BOND_ROW, "frequency", "3"),
                          (BOND_ROW, "frequency", "must be 1, 2, 4 or 12, not 3")),
    "unknown settlement lag": (("market", BOND_ROW, "settlement_lag", "T-1"),
                               (BOND_ROW, "settlement_lag", "not a settlement lag")),
    "settlement lag beyond 32 bits": (("market", BOND_ROW, "settlement_lag", "99999999999D"),
                                      (BOND_ROW, "settlement_lag", LAG_LIMITS)),
    "business-day lag past its limit": (("market", BOND_ROW, "settlement_lag", "T+31"),
                                        (BOND_ROW, "settlement_lag", f"{LAG_LIMITS}, not 'T+31'")),
    "settlement lag past the years of dates": (("market", BOND_ROW, "settlement_lag", "2147483647D"),
                                               (BOND_ROW, "settlement_lag", "not '2147483647D'")),
    "negative settlement lag": (("book", 3, "settlement_lag", "-1D"),
                                (3, "settlement_lag", LAG_LIMITS)),
    "unknown coupon-date rule": (("market", BOND_ROW, "coupon_dates", "EOM"),
                                 (BOND_ROW, "coupon_dates", "unknown coupon-date rule 'EOM': one of BACKWARD, FORWARD")),
    "bill accruing by ICMA": (("market", BILL_ROW, "day_count", "ACT_ACT_ICMA"),
                              (BILL_ROW, "day_count", "a bill pays no coupon to accrue by ACT_ACT_ICMA")),
    "bill with coupon dates": (("market", BILL_ROW, "coupon_dates", "BACKWARD"),
                               (BILL_ROW, "coupon_dates", "a bill has no coupon dates")),
    "maturity past the supported dates": (("market", BOND_ROW, "maturity_date", "9999-12-31"),
                                          (BOND_ROW, "maturity_date", "'9999-12-31' is outside the dates the job "
                                                                      "supports, 1902-01-01 to 2099-12-31")),
    "dated date before the supported dates": (("book", 3, "dated_date", "-2024-01-01"),
                                              (3, "dated_date", "outside the dates the job supports")),
    "unknown kind": (("market", BOND_ROW, "kind", "note"),
                     (BOND_ROW, "kind", "unknown kind 'note'")),
    "face of 0": (("book", 1, "face", "0"),
                  (1, "face", "a position's face amount cannot be 0")),
    "no face": (("book", 1, "face", ""),
                (1, "face", "missing value")),
    "face beyond money figures": (("book", 1, "face", "-1e308"),
                                  (1, "face", "a face amount is at most 1e+15 in absolute value, not -1e+308")),
    "face not a number": (("book", 1, "face", "1e6x"),
                          (1, "face", "not a finite number: '1e6x'")),
    "unknown instrument": (
        ("book", 1, "instrument_id", "T 9.999 01/01/30"),
        (1, "instrument_id", "'T 9.999 01/01/30' is not a market instrument and the row gives no terms")),
    "market instrument with terms": (("book", 1, "coupon", "0.04"),
                                     (1, "instrument_id", "names a market instrument and also gives terms")),
    "own instrument without quote": (("book", 3, "quote", ""),
                                     (3, "quote", "missing value")),
    "mark without quote type": (("book", 5, "quote_type", ""),
                                (5, "quote_type", "missing value: the row has a quote")),
    "repeated position": (("book", 2, "position_id", "P1"),
                          (2, "position_id", "'P1' is repeated")),
    "negative coupon": (("book", 3, "coupon", "-0.01"),
                        (3, "coupon", "a coupon cannot be negative")),
    "bill with a coupon": (("book", 4, "coupon", "0.01"),
                           (4, "coupon", "a bill pays no coupon")),
    "bill with a frequency": (("book", 4, "frequency", "2"),
                              (4, "frequency", "a bill has no frequency")),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_a_bad_value_is_reported_with_file_row_column_and_reason(case, book_market_table, tmp_path):
    (table, row, column, value), (expected_row, expected_column, reason) = case
    tables = {"market": book_market_table.copy(), "book": book_table()}
    if value is DROP:
        tables[table] = tables[table].drop(columns=column)
    else:
        tables[table].loc[row - 1, column] = value
    paths = dict(zip(("market", "book"), write_inputs(tmp_path, tables["market"], tables["book"])))
    with pytest.raises(InputError) as refused:
        load_inputs(paths["market"], paths["book"], BOOK_DATE)
    [problem] = refused.value.problems
    assert (problem.source, problem.row, problem.column) == (str(paths[table]), expected_row, expected_column)
    assert reason in problem.reason


@pytest.mark.parametrize("price, reason", [
    (0.0525, "bill price 0.0525 implies a yield of 6,654 % a year to its maturity in 99 days"),
    (0.5, "bill price 0.5 implies a yield of 369 % a year"),
    (1.2, "bill price 1.2 is above 1.05"),
    (0.99, None),
])
def test_a_bill_price_is_refused_when_it_cannot_be_the_bills(price, reason):
    book = book_table()
    book.loc[3, ["quote", "quote_type"]] = [str(price), "PRICE"]  # P4, a bill of its own maturing in 99 days
    if reason is None:
        _, checked = load_inputs(BOOK_MARKET, book, BOOK_DATE)
        assert checked.instruments["quote"].isin([price]).any()
        return
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, book, BOOK_DATE)
    [problem] = refused.value.problems
    assert (problem.row, problem.column) == (4, "quote") and reason in problem.reason


LONG = "9" * 100_000
# (table, row, column) given a 100,000-character value.
LONG_CELLS = [("market", BOND_ROW, "kind"), ("market", BOND_ROW, "issue_date"), ("market", BOND_ROW, "quote"),
              ("market", BOND_ROW, "settlement_lag"), ("market", BOND_ROW, "day_count"), ("book", 1, "instrument_id"),
              ("book", 1, "face"), ("book", 2, "position_id")]


@pytest.mark.parametrize("table, row, column", LONG_CELLS)
def test_a_long_value_is_echoed_cut_with_its_length(table, row, column):
    tables = {"market": pd.read_csv(BOOK_MARKET, dtype=str, keep_default_na=False), "book": book_table()}
    tables[table].loc[row - 1, column] = LONG
    tables["book"].loc[0, "position_id"] = LONG  # repeated by the last case
    with pytest.raises(InputError) as refused:
        load_inputs(tables["market"], tables["book"], BOOK_DATE)
    problem = next(p for p in refused.value.problems if (p.source, p.row, p.column) == (table, row, column))
    assert f"'{LONG[:40]}'... (100,000 characters)" in problem.reason
    assert max(map(len, str(refused.value).splitlines())) < 200


def test_a_market_date_outside_the_supported_dates_is_refused():
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, book_table(), dt.date(1850, 1, 2))
    assert Problem(str(BOOK_MARKET), None, None, "the market date 1850-01-02 is outside the dates the job supports, "
                                                 "1902-01-01 to 2099-12-31") in refused.value.problems


def test_every_problem_of_both_tables_is_reported_at_once(book_market_table, tmp_path):
    market, book = book_market_table.copy(), book_table()
    market.loc[[0, 6], "quote"] = ["5.27", "x"]
    book.loc[[2, 7], "calendar"] = ["FED", "TARGET2"]
    book.loc[3, "face"] = "nan"
    market_path, book_path = write_inputs(tmp_path, market, book)
    with pytest.raises(InputError) as refused:
        load_inputs(market_path, book_path, BOOK_DATE)
    found = [(p.source, p.row, p.column) for p in refused.value.problems]
    assert found == [(str(market_path), 7, "quote"), (str(market_path), 1, "quote"),
                     (str(book_path), 4, "face"), (str(book_path), 3, "calendar"), (str(book_path), 8, "calendar")]
    assert str(refused.value).startswith("5 problem(s) in the input:\n")
    assert f"{market_path}, row 7, column 'quote': not a finite number: 'x'" in str(refused.value)


def test_dataframes_are_checked_like_files_with_nan_as_missing(book_market_table):
    book = book_table()
    book["face"] = book["face"].astype(float)
    book.loc[0, "face"] = math.nan
    with pytest.raises(InputError) as refused:
        load_inputs(book_market_table, book, BOOK_DATE)
    assert refused.value.problems == [Problem("book", 1, "face", "missing value")]


def test_a_dataframe_repeating_a_column_is_refused():
    book = book_table()
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, pd.concat([book, book[["face"]]], axis=1), BOOK_DATE)
    assert refused.value.problems == [Problem("book", None, "face", "the column is repeated: give it once")]


def thrice(book):
    """The book three times over, with new position ids."""
    book = pd.concat([book] * 3, ignore_index=True)
    book["position_id"] = [f"P{n}" for n in range(1, len(book) + 1)]
    return book


def test_rows_alike_hold_one_instrument_and_have_each_problem_reported():
    _, once = load_inputs(BOOK_MARKET, book_table(), BOOK_DATE)
    _, three_times = load_inputs(BOOK_MARKET, thrice(book_table()), BOOK_DATE)
    pd.testing.assert_frame_equal(three_times.instruments, once.instruments)
    assert three_times.positions["instrument"].tolist() == once.positions["instrument"].tolist() * 3

    book = thrice(book_table())
    book.loc[[0, 8], "face"] = "0"
    book.loc[[2, 10, 18], "kind"] = "note"  # P3's bond in all three
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, book, BOOK_DATE)
    # Check by check, in row order.
    assert [(p.row, p.column) for p in refused.value.problems] == [(1, "face"), (9, "face"), (3, "kind"), (11, "kind"),
                                                                  (19, "kind")]


@pytest.mark.parametrize("column, values, shown", [
    ("frequency", pd.Series([-0.0, 0.0, -0.0]), ["not -0", "not 0", "not -0"]),
    ("kind", pd.Series([True, 1, 1.0], dtype=object), ["unknown kind True", "unknown kind 1:", "unknown kind 1.0"]),
])
def test_values_that_only_compare_equal_are_reported_as_given(column, values, shown):
    book = book_table().iloc[[2, 2, 2]].reset_index(drop=True)  # P3's bond three times
    book["position_id"] = ["P1", "P2", "P3"]
    book[column] = values
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, book, BOOK_DATE)
    assert [p.row for p in refused.value.problems] == [1, 2, 3]
    for problem, text in zip(refused.value.problems, shown):
        assert text in problem.reason


def test_columns_of_categories_are_read_as_their_text():
    book = book_table().astype("category")
    _, checked = load_inputs(BOOK_MARKET, book, BOOK_DATE)
    _, from_text = load_inputs(BOOK_MARKET, book_table(), BOOK_DATE)
    pd.testing.assert_frame_equal(checked.instruments, from_text.instruments)


def test_typed_columns_from_parquet_are_taken_as_they_are(book_market_table, tmp_path):
    book = book_table()
    book["face"] = book["face"].astype(float)
    for column in ("issue_date", "dated_date", "maturity_date"):
        book[column] = pd.to_datetime(book[column].replace("", None))
    book.to_parquet(tmp_path / "book.parquet")
    _, checked = load_inputs(BOOK_MARKET, tmp_path / "book.parquet", BOOK_DATE)
    _, from_text = load_inputs(BOOK_MARKET, book_table(), BOOK_DATE)
    pd.testing.assert_frame_equal(checked.instruments, from_text.instruments, check_dtype=False)


@pytest.mark.parametrize("name, reason", [("book.txt", "is neither a .csv nor a .parquet file"),
                                          ("absent.csv", "cannot be read")])
def test_a_file_that_cannot_be_read_is_a_problem_of_its_own(name, reason, tmp_path):
    with pytest.raises(InputError) as refused:
        load_inputs(BOOK_MARKET, tmp_path / name, BOOK_DATE)
    [problem] = refused.value.problems
    assert (problem.source, problem.row, problem.column) == (str(tmp_path / name), None, None)
    assert reason in problem.reason
