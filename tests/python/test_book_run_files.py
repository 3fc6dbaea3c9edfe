"""What a run leaves in its output directory, for programs and people: every table as the run gave
it, summary.json with the inputs' hashes and the run's counts and totals, and report.html, which a
browser renders with its tables and figures, logging and fetching nothing; a run that fails leaves
no directory at all; the explanation of P&L from the command likewise."""

import hashlib
import json

import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import run_book
from vandrel_book.cli import main


def desk_book(folder):
    path = folder / "book.csv"
    book_table().assign(desk=["rates", "flow", "rates", "flow", "rates", "rates", "flow", "euro"]).to_csv(path, index=False)
    return path


RUN = ["--date", str(BOOK_DATE), "--key-rates", "--scenarios", "all", "--group-by", "desk", "--no-progress"]


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    folder = tmp_path_factory.mktemp("run")
    book = desk_book(folder)
    assert main(["--market", str(BOOK_MARKET), "--book", str(book), *RUN, "--out-dir", str(folder / "out")]) == 0
    return folder, book


def test_every_table_is_written_as_the_run_gives_it(written):
    folder, book = written
    result = run_book(BOOK_MARKET, book, BOOK_DATE, key_rates=True, scenarios="all", group_by=["desk"])
    out = folder / "out"
    assert sorted(path.name for path in out.iterdir()) == sorted([
        "positions.parquet", "totals.parquet", "dv01_buckets.parquet", "key_rates.parquet", "hedge.parquet",
        "scenarios.parquet", "scenario_totals.parquet", "scenario_definitions.parquet", "curves.png",
        "scenarios.png", "summary.json", "report.html"])
    positions = pd.read_parquet(out / "positions.parquet")
    # Missing either way: None in the table, a missing text read back.
    assert positions["error"].isna().tolist() == result.table["error"].isna().tolist()
    pd.testing.assert_frame_equal(positions.drop(columns="error"), result.table.drop(columns="error"),
                                  check_dtype=False)
    totals = pd.read_parquet(out / "scenario_totals.parquet")
    pd.testing.assert_series_equal(totals["pnl_money"], result.scenarios.totals["pnl_money"])
    assert set(pd.read_parquet(out / "hedge.parquet")["desk"].dropna()) == {"rates", "flow", "euro"}


def test_the_summary_says_what_went_in_and_came_out(written):
    folder, book = written
    summary = json.loads((folder / "out" / "summary.json").read_text())
    assert summary["inputs"]["book"]["sha256"] == hashlib.sha256(book.read_bytes()).hexdigest()
    assert summary["inputs"]["market"]["sha256"] == hashlib.sha256(BOOK_MARKET.read_bytes()).hexdigest()
    assert summary["inputs"]["scenarios"] == ["all"]
    assert summary["counts"] == {"positions": 8, "distinct_instruments": 7, "curve_instruments": 25, "partitions": 1,
                                 "valued": 7, "failed": 1}
    book_total = summary["totals"][0]
    assert (book_total["scope"], book_total["desk"]) == ("book", None)
    assert [row["desk"] for row in summary["totals"][1:]] == ["rates", "flow", "euro"]
    [failure] = summary["failures"]
    assert failure["positions"] == 1 and "Settlement Date is past Maturity" in failure["reason"]
    assert summary["versions"]["vandrel"] and summary["timings_seconds"]["all"] > 0
    assert len(summary["scenarios"]) == 11 * 4
    assert summary["files"][-2:] == ["summary.json", "report.html"]


@pytest.mark.browser
def test_the_report_renders_its_tables_and_figures(written, open_page):
    folder, _ = written
    page, trouble = open_page(folder / "out" / "report.html")
    headings = page.eval_on_selector_all("main h2", "headings => headings.map(heading => heading.textContent)")
    assert headings == ["The run", "Totals", "DV01 by years to maturity", "Key rates and the hedge", "Scenarios",
                        "Failures", "Curves", "Positions"]
    assert page.locator("table").count() >= 9
    assert page.eval_on_selector_all("img", "images => images.map(image => image.complete && image.naturalWidth > 0)"
                                     ) == [True, True]
    assert page.get_by_text("parallel_up_100bp", exact=True).count() >= 2
    assert page.evaluate("document.documentElement.scrollWidth <= document.documentElement.clientWidth")
    page.emulate_media(media="print")
    assert page.pdf().startswith(b"%PDF")
    assert trouble == []


@pytest.mark.parametrize("failure", [
    ["--hedge-instruments", "NOPE"],                       # the hedge cannot be made: status 1
    ["--scenarios", "parallel_up_1bp"],                    # no such scenario: status 2
])
def test_a_run_that_fails_leaves_no_directory(tmp_path, failure):
    book = desk_book(tmp_path)
    status = main(["--market", str(BOOK_MARKET), "--book", str(book), *RUN, *failure, "--out-dir",
                   str(tmp_path / "out")])
    assert status in (1, 2)
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv"]


def test_the_command_explains_the_pnl_into_its_directory(tmp_path, capsys):
    book = desk_book(tmp_path)
    later = pd.read_csv(BOOK_MARKET, dtype=str, keep_default_na=False)
    rates = later["quote_type"].eq("RATE")
    later.loc[rates, "quote"] = (later.loc[rates, "quote"].astype(float) + 0.0005).astype(str)
    later.to_csv(tmp_path / "later.csv", index=False)
    status = main(["explain", "--from-market", str(BOOK_MARKET), "--from-date", "2024-03-28", "--to-market",
                   str(tmp_path / "later.csv"), "--to-date", "2024-04-03", "--book", str(book), "--group-by", "desk",
                   "--out-dir", str(tmp_path / "pnl"), "--format", "csv"])
    assert status == 0
    printed = capsys.readouterr().out
    assert printed.startswith("P&L from Thu 2024-03-28 to Wed 2024-04-03: 8 positions (7 explained, 0 matured, "
                              "0 gone, 0 new, 1 failed)")
    explained = pd.read_csv(tmp_path / "pnl" / "explain.csv")
    assert explained["position_id"].tolist() == book_table()["position_id"].tolist()
    summary = json.loads((tmp_path / "pnl" / "summary.json").read_text())
    assert summary["counts"] == {"positions": 8, "explained": 7, "failed": 1}
    with pytest.raises(SystemExit) as refused:
        main(["explain", "--from-market", str(BOOK_MARKET), "--from-date", "2024-03-28", "--to-market",
              str(BOOK_MARKET), "--to-date", "2024-03-28", "--book", str(book)])
    assert refused.value.code == 2
