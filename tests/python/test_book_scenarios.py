"""Scenarios and groups of the book job: built-in and user scenarios read and checked like the other
inputs; every position revalued over each scenario's rebuilt curve with its z-spread held, so that
moves of 1 bp either way give back the DV01 and convexity of the risk table; estimates that are
right to second order for parallel moves; the book's own columns carried to the tables and its
groups adding up to the whole book."""

import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import InputError, run_book
from vandrel_book.scenarios import ALL, BUILT_IN, load_scenarios

ONE_BP = pd.DataFrame({"scenario": ["up_1bp", "down_1bp"], "tenor": ["1Y", "1Y"], "shift_bp": [1.0, -1.0]})


def desk_book():
    book = book_table()
    book["desk"] = ["rates", "flow", "rates", "flow", "rates", "rates", "flow", "euro"]
    book["trader"] = ["A", "B", "A", "B", "C", "A", "B", "D"]
    return book


@pytest.fixture(scope="module")
def with_scenarios():
    return run_book(BOOK_MARKET, desk_book(), BOOK_DATE, scenarios=[ALL, ONE_BP], key_rates=True,
                    group_by=["desk"])


def test_scenarios_by_name_and_from_a_table_in_the_order_asked(tmp_path):
    path = tmp_path / "mine.csv"
    pd.DataFrame({"scenario": ["twist"] * 3, "tenor": ["30y", "2Y", "10Y"], "shift_bp": ["5", "-10", "0"]}).to_csv(
        path, index=False)
    scenarios = load_scenarios(["steepener_2s10s", str(path), "parallel_up_25bp", ALL])
    assert scenarios.names[:3] == ("steepener_2s10s", "twist", "parallel_up_25bp")
    assert set(scenarios.names) == {*BUILT_IN, "twist"}
    twist = scenarios.names.index("twist")
    # Linear between its tenors, flat beyond them.
    assert [round(float(shift) * 1e4, 9) for shift in scenarios.shift_at(twist, [1.0, 2.0, 6.0, 20.0, 50.0])] == [
        -10.0, -10.0, -5.0, 2.5, 5.0]


@pytest.mark.parametrize(("rows", "problems"), [
    ({"scenario": ["a"], "tenor": ["2Y"]}, ["column 'shift_bp': missing column"]),
    ({"scenario": ["a", "a", "", "b"], "tenor": ["2Y", "24M", "5Y", "x"], "shift_bp": ["1", "2", "3", "nan"]},
     ["row 2, column 'tenor': '24M' is given twice for the scenario 'a'", "row 3, column 'scenario': missing value",
      "row 4, column 'tenor': not a tenor above 0", "row 4, column 'shift_bp': not a finite number: 'nan'"]),
    ({"scenario": ["parallel_up_25bp", "big"], "tenor": ["1Y", "0M"], "shift_bp": ["1", "20000"]},
     ["row 1, column 'scenario': 'parallel_up_25bp' is the name of a built-in scenario",
      "row 2, column 'tenor': not a tenor above 0", "row 2, column 'shift_bp': a shift is at most 10,000 bp"]),
])
def test_a_table_of_scenarios_has_every_problem_reported(rows, problems):
    with pytest.raises(InputError) as raised:
        load_scenarios(pd.DataFrame(rows))
    reported = [str(problem) for problem in raised.value.problems]
    assert len(reported) == len(problems)
    for text, expected in zip(reported, problems):
        assert text.startswith(f"scenarios, {expected}")


def test_a_name_that_is_no_scenario_is_refused_with_the_inputs():
    with pytest.raises(InputError) as raised:
        run_book(BOOK_MARKET, desk_book().assign(face="0"), BOOK_DATE, scenarios=["parallel_up_1000bp"])
    reasons = [problem.reason for problem in raised.value.problems]
    assert "a position's face amount cannot be 0" in reasons
    assert any(reason.startswith("'parallel_up_1000bp' is neither a built-in scenario") for reason in reasons)


def test_moves_of_one_basis_point_give_back_the_dv01_and_convexity(with_scenarios):
    table, pnl = with_scenarios.table, with_scenarios.scenarios.pnl
    valued = table["error"].isna()
    up, down = pnl.loc[valued, "up_1bp"], pnl.loc[valued, "down_1bp"]
    # The zero curve rebuilt with every rate 1 bp away is the DV01's shocked curve: the same figures
    # but for rounding of the difference taken.
    assert ((down - up) / 2 - table.loc[valued, "dv01_money"]).abs().max() < 1e-9 * table["face_money"].abs().max()
    convexity = (down + up) / (1e-8 * table.loc[valued, "market_value_money"])
    assert (convexity - table.loc[valued, "convexity_years2"]).abs().max() < 1e-3
    assert pnl.loc[~valued, list(BUILT_IN)].isna().all().all()


def test_parallel_estimates_are_right_to_second_order(with_scenarios):
    difference = with_scenarios.scenarios.totals.set_index(["scope", "scenario"]).loc["book", "difference_money"]
    for way in ("up", "down"):
        # Third order in the move: twice the move, eight times the difference (a wrong second
        # order would give four).
        sizes = [difference[f"parallel_{way}_{size}bp"] for size in (25, 50, 100, 200)]
        assert all(6 < larger / smaller < 9 for smaller, larger in zip(sizes, sizes[1:]))
    # Key rates at the tenors the curve moves at see a steepener to first order as well.
    totals = with_scenarios.scenarios.totals.set_index(["scope", "scenario"]).loc["book"]
    assert abs(totals.loc["steepener_2s10s", "difference_money"]) < 0.01 * abs(totals.loc["steepener_2s10s", "pnl_money"])


def test_the_books_own_columns_are_carried_and_groups_add_up_to_the_book(with_scenarios):
    result = with_scenarios
    assert list(result.table.columns[-2:]) == ["desk", "trader"]
    assert result.table["desk"].tolist() == desk_book()["desk"].tolist()
    assert list(result.scenarios.pnl.columns[:4]) == ["position_id", "instrument_id", "desk", "trader"]
    totals = result.scenarios.totals
    book = totals[totals["scope"].eq("book")].set_index("scenario")["pnl_money"]
    by_desk = totals[totals["scope"].eq("group")].groupby("scenario")["pnl_money"].sum()
    pd.testing.assert_series_equal(by_desk.loc[book.index], book, check_names=False, rtol=1e-12)
    assert [key for key, _ in result.group_hedges] == [("rates",), ("flow",), ("euro",)]
    rates = dict(result.group_hedges)[("rates",)]
    assert rates.selection == "the positions with desk=rates"
    assert rates.dv01_money == pytest.approx(result.table.loc[result.table["desk"].eq("rates")
                                                              & result.table["error"].isna(), "dv01_money"].sum())


@pytest.mark.parametrize(("options", "column", "reason"), [
    ({"group_by": ["desk", "book"]}, "book", "no column of the risk table to group by: one of desk, trader, kind"),
    ({"group_by": ["dv01_money"]}, "dv01_money", "no column of the risk table to group by"),
    ({"key_rates": True, "hedge_subset": ("portfolio", "x")}, "portfolio", "no column of the risk table to hedge"),
])
def test_columns_to_group_or_hedge_by_are_the_tables(options, column, reason):
    with pytest.raises(InputError) as raised:
        run_book(BOOK_MARKET, desk_book(), BOOK_DATE, **options)
    [problem] = raised.value.problems
    assert (problem.column, problem.reason[:len(reason)]) == (column, reason)


@pytest.mark.parametrize("columns", [["dv01_money", "krd_2Y_money"], ["instrument"]])
def test_a_books_column_named_like_a_risk_column_is_refused(columns):
    with pytest.raises(InputError) as raised:
        run_book(BOOK_MARKET, desk_book().assign(**dict.fromkeys(columns, "1")), BOOK_DATE)
    assert [problem.column for problem in raised.value.problems] == columns


def test_a_subset_of_a_books_own_column_is_hedged():
    result = run_book(BOOK_MARKET, desk_book(), BOOK_DATE, key_rates=True, hedge_subset=("trader", "A"))
    chosen = result.table["trader"].eq("A") & result.table["error"].isna()
    assert result.hedge.positions == int(chosen.sum())
