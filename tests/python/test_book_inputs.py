"""Whatever the market and the book hold, the book job keeps its error contract.

Random edits of the shipped market and of small books (cells blanked or set to extreme numbers,
dates far out, odd settlement lags, other quote types, long text or other rows' ids; columns dropped,
added, repeated or made categories; rows dropped or repeated) go through run_book and vandrel-risk. Every outcome is a result
whose rows are valued with finite figures or carry an error, an InputError listing where and why
(values quoted at a readable length), a CurveError or a HedgeError, and the command's status 0, 2
or 1 for them; never another exception, never a hang.

Examples per test: a few dozen, the same on every run, for CI; VANDREL_HYPOTHESIS_PROFILE=long gives
fifty times as many, new on every run, for a search by hand (about an hour on two cores):
    VANDREL_HYPOTHESIS_PROFILE=long .venv/bin/python -m pytest tests/python/test_book_inputs.py
"""

import contextlib
import datetime as dt
import functools
import io
import os
import pathlib
import tempfile

import numpy as np
import pandas as pd
from hypothesis import HealthCheck, event, given, settings
from hypothesis import strategies as st

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from strategies import hang_guard
from vandrel_book import CurveError, HedgeError, InputError, generate_book, run_book
from vandrel_book.cli import main
from vandrel_book.schema import ECHO_LENGTH, TERMS

LONG = os.environ.get("VANDREL_HYPOTHESIS_PROFILE") == "long"


def examples(default):
    """Settings of a test: ``default`` examples, derandomized, or thousands with the long profile."""
    return settings(max_examples=default * 50 if LONG else default, derandomize=not LONG, database=None,
                    deadline=None, print_blob=True,
                    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])


# Values a cell may be set to, by what the column holds: plausible ones (valid, if not always for
# the instrument) and wild ones; any column may also get any of ANYTHING.
PLAUSIBLE_DATES = st.dates(dt.date(2000, 1, 1), dt.date(2070, 12, 31)).map(dt.date.isoformat)
PLAUSIBLE = {
    "face": st.one_of(st.floats(1e-3, 1e15), st.floats(-1e15, -1e-3)).map(repr),
    "coupon": st.floats(0.0, 0.2).map(repr),
    "quote": st.one_of(st.floats(-0.05, 0.99), st.floats(0.001, 2.99)).map(repr),
    **{name: PLAUSIBLE_DATES for name in ("issue_date", "dated_date", "maturity_date")},
    "settlement_lag": st.one_of(st.integers(0, 5).map("{}D".format), st.integers(0, 5).map("T+{}".format),
                                st.sampled_from(["1W", "1M", "1Y", "52W", "12M", "366D", "0", "3", "T+30"])),
    "quote_type": st.sampled_from(["RATE", "PRICE", "CLEAN_PRICE", "DIRTY_PRICE"]),
    "day_count": st.sampled_from(["ACT_360", "ACT_365", "ACT_365F", "ACT_ACT_ICMA"]),
    "frequency": st.sampled_from(["1", "2", "4", "12"]),
    "coupon_dates": st.sampled_from(["BACKWARD", "FORWARD"]),
    "calendar": st.sampled_from(["US-GOVT", "TARGET", "UK"]),
    "business_day_convention": st.sampled_from(["FOLLOWING", "MODIFIED_FOLLOWING", "PRECEEDING", "NO_ADJ"]),
    "yield_type": st.sampled_from(["STREET", "CURRENT_YIELD", "SIMPLE_YIELD"]),
}
WILD_NUMBERS = st.one_of(st.sampled_from(["0", "-0", "nan", "inf", "-inf", "1e308", "-1e308", "5e-324", "1e-300",
                                          "-1.0000001e15", "99999999999", "1", "3", "100", "1e400"]),
                         st.floats().map(repr), st.integers(-10**20, 10**20).map(str))
WILD_DATES = st.one_of(st.sampled_from(["9999-12-31", "-2024-01-01", "0001-01-01", "1901-12-31", "1902-01-01",
                                        "2099-12-31", "2100-01-01", "2024-02-30", "2024-03-28", "20240401"]),
                       st.dates(dt.date(1850, 1, 1), dt.date(2150, 12, 31)).map(dt.date.isoformat))
WILD_LAGS = st.one_of(st.sampled_from(["99999999999D", "2147483647D", "-1D", "-0D", "367D", "53W", "2Y", "1y", "+1D",
                                       "1 D", "T+31", "T-1", "T+", "T+1D", "t+1", "T+0001",
                                       "T+99999999999", "0001D", "1\u0663D", "\u00b2"]),
                      st.builds("{}{}".format, st.integers(-2**40, 2**40), st.sampled_from("DWMYdwmyX")))
WILD = {
    **{name: WILD_NUMBERS for name in ("face", "coupon", "quote")},
    **{name: WILD_DATES for name in ("issue_date", "dated_date", "maturity_date")},
    "settlement_lag": WILD_LAGS,
    "kind": st.sampled_from(["bill", "bond", "BOND", "note"]),
    "quote_type": st.sampled_from(["clean-price", "YIELD", "Rate"]),
    "day_count": st.sampled_from(["act/360", "ACT_ACT", "30/360", "ACT/ACT ICMA"]),
    "frequency": st.sampled_from(["3", "0", "2.0", "-2", "1e9"]),
    "coupon_dates": st.sampled_from(["backward", "EOM", "BACK"]),
    "calendar": st.sampled_from(["us/govt", "NYSE"]),
    "business_day_convention": st.sampled_from(["PRECEDING", "modified-following"]),
    "yield_type": st.sampled_from(["TRUE", "street"]),
    # Ids of other rows and tables, so that ids repeat and positions hold other instruments.
    **{name: st.sampled_from(["T 4.000 02/15/34", "B 04/25/24", "B 06/27/24", "T 4.125 08/15/53", "P1", "XS1",
                              "BOND000001", " T 4.000 02/15/34", "t 4.000 02/15/34"])
       for name in ("id", "position_id", "instrument_id")},
}
ANYTHING = st.one_of(st.sampled_from(["", " ", "x" * 100_000, "9" * 5_000, "None", "NaT", "1,000,000"]),
                     st.text(max_size=12))
EDITS = {True: ["cell", "cell", "cell", "cell", "drop column", "add column", "repeat column", "categories", "drop row",
               "repeat row"],
         False: ["cell"]}


def value_for(column, wild):
    if not wild:
        return PLAUSIBLE[column]
    plausible = [PLAUSIBLE[column]] * 2 if column in PLAUSIBLE else []
    return st.one_of(*plausible, WILD[column], ANYTHING)


def filled(value):
    return not pd.isna(value) and str(value).strip() != ""


@st.composite
def edited(draw, table, wild=True):
    """The table after a few random edits: values replaced by plausible ones of their kind or, if
    wild, any cell set to anything, columns dropped, added, repeated or made categories, rows dropped
    or repeated."""
    table = table.copy()
    for _ in range(draw(st.integers(1, 4))):
        edit = draw(st.sampled_from(EDITS[wild]))
        row = draw(st.integers(0, max(len(table) - 1, 0)))
        if edit == "drop column" and len(table.columns):
            table = table.drop(columns=draw(st.sampled_from(list(table.columns))))
        elif edit == "repeat column" and len(table.columns):
            table = pd.concat([table, table[[draw(st.sampled_from(list(table.columns)))]]], axis=1)
        elif edit == "categories" and len(table.columns):
            column = draw(st.sampled_from(list(table.columns)))
            table[column] = table[column].astype("category")
        elif edit == "add column":
            column = draw(st.sampled_from(["business_day_convention", "yield_type", "coupon_dates"]))
            table[column] = draw(PLAUSIBLE[column])
        elif edit == "drop row" and len(table):
            table = table.drop(index=table.index[row]).reset_index(drop=True)
        elif edit == "repeat row" and len(table):
            table = pd.concat([table, table.iloc[[row]]], ignore_index=True)
        elif edit == "cell" and len(table) and len(table.columns):
            column = draw(st.sampled_from([name for name in table.columns if wild or name in PLAUSIBLE]))
            if not wild:
                rows = [index for index, value in enumerate(table[column]) if filled(value)]
                row = draw(st.sampled_from(rows or [row]))
            # A typed column takes text as any DataFrame does: it becomes a column of objects.
            table[column] = table[column].astype(object)
            table.loc[row, column] = draw(value_for(column, wild))
    return table


@functools.cache
def _generated_book(seed):
    return generate_book(BOOK_MARKET, BOOK_DATE, 5, seed=seed, pool=20)


MARKET_TABLE = pd.read_csv(BOOK_MARKET, dtype=str, keep_default_na=False)
# Small books: the text one of conftest (market positions, a mark, own bonds and bills, one matured,
# one on TARGET), or a generated one of five positions with typed columns.
BOOKS = st.one_of(st.just(None), st.integers(0, 3)).map(
    lambda seed: book_table() if seed is None else _generated_book(seed).copy())
MARKET_DATES = st.one_of(st.just(BOOK_DATE), st.just(BOOK_DATE), st.just(BOOK_DATE),
                         st.dates(dt.date(1, 1, 1), dt.date(9999, 12, 31)))


def inputs(wild=True):
    """(market, book), one of them or both edited."""
    return st.one_of(st.tuples(edited(MARKET_TABLE, wild), BOOKS),
                     st.tuples(st.just(MARKET_TABLE), BOOKS.flatmap(lambda book: edited(book, wild))),
                     st.tuples(edited(MARKET_TABLE, wild), BOOKS.flatmap(lambda book: edited(book, wild))))


def figures_of(table):
    return table.drop(columns=["position_id", "instrument_id", "kind", "maturity_date", "coupon_dec", "face_money",
                               "error"])


def check_result(result):
    """Every row of both tables is valued, with finite figures, or carries an error and no figures;
    without an NSS fit, its figures are missing on every row."""
    for table in (result.table, result.market_table):
        figures = figures_of(table).to_numpy(dtype=float)
        valued = table["error"].isna().to_numpy()
        nss = [figures_of(table).columns.get_loc(name) for name in ("nss_yield_dec", "nss_spread_bp")]
        if result.nss_fit.parameters is None:
            assert np.isnan(figures[:, nss]).all()
            figures = np.delete(figures, nss, axis=1)
        assert np.isfinite(figures[valued]).all(), table[valued]
        assert np.isnan(figures[~valued]).all()


def check_refusal(error, sources, lengths):
    """Each problem names a table and, if any, a row of it and a column; values are quoted short."""
    assert error.problems
    for problem in error.problems:
        assert problem.source in sources
        assert problem.row is None or 1 <= problem.row <= lengths[problem.source]
        assert problem.column is None or isinstance(problem.column, str)
        assert len(problem.reason) < 200 + 2 * ECHO_LENGTH, problem.reason


def run_checked(market, book, market_date, **options):
    """run_book held to the contract: the result, or the documented error it raised."""
    with hang_guard():
        try:
            result = run_book(market, book, market_date, **options)
        except InputError as error:
            event("InputError")
            check_refusal(error, {"market", "book"}, {"market": len(market), "book": len(book)})
            return error
        except (CurveError, HedgeError) as error:
            event(type(error).__name__)
            return error
    event("valued" if result.nss_fit.parameters is not None else "valued without an NSS fit")
    check_result(result)
    assert len(result.table) == len(book) and len(result.market_table) == len(market)
    return result


@examples(60)
@given(tables=inputs(wild=False))
def test_plausible_edits_give_a_result_or_a_documented_error(tables):
    run_checked(*tables, BOOK_DATE)


@examples(60)
@given(tables=inputs(), market_date=MARKET_DATES)
def test_wild_edits_give_a_result_or_a_documented_error(tables, market_date):
    run_checked(*tables, market_date)


@examples(6)
@given(tables=inputs(wild=False))
def test_edited_inputs_with_key_rates_give_a_result_a_hedge_or_a_documented_error(tables):
    market, book = tables
    outcome = run_checked(market, book, BOOK_DATE, key_rates=True)
    assert not hasattr(outcome, "table") or outcome.hedge is not None


@examples(10)
@given(tables=inputs())
def test_the_command_exits_with_its_documented_status(tables):
    market, book = tables
    with tempfile.TemporaryDirectory() as folder:
        paths = {name: pathlib.Path(folder) / f"{name}.csv" for name in ("market", "book", "risk")}
        market.to_csv(paths["market"], index=False)
        book.to_csv(paths["book"], index=False)
        printed, errors = io.StringIO(), io.StringIO()
        with hang_guard(), contextlib.redirect_stdout(printed), contextlib.redirect_stderr(errors):
            status = main(["--market", str(paths["market"]), "--book", str(paths["book"]), "--date",
                           BOOK_DATE.isoformat(), "--out", str(paths["risk"]), "--no-progress"])
        assert status in (0, 1, 2), errors.getvalue()
        assert paths["risk"].exists() == (status == 0)
        assert max(map(len, errors.getvalue().splitlines()), default=0) < 400 + len(folder)
