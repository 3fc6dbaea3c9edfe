"""vandrel-risk end to end (the command installed with the wheel) on a tiny book: its table, plot and
summary; a refused input, a bad option, a failure or an output that cannot be written leaves no
output and says why in a line, with its exit status."""

import contextlib
import io
import logging
import pathlib
import subprocess
import sys

import distributed
import matplotlib.figure

import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, BOOK_ROWS, book_table
from vandrel_book import TABLE_COLUMNS
from vandrel_book._words import WIDTH
from vandrel_book.cli import main
from vandrel_book.progress import Progress

COMMAND = pathlib.Path(sys.executable).parent / "vandrel-risk"


def arguments(*more):
    return ["--market", str(BOOK_MARKET), "--date", BOOK_DATE.isoformat(), "--no-progress", *map(str, more)]


@pytest.fixture
def book_csv(tmp_path):
    path = tmp_path / "book.csv"
    book_table().to_csv(path, index=False)
    return path


def test_writes_the_table_and_the_plot_and_prints_the_summary(book_csv, tmp_path):
    out, plot = tmp_path / "risk.parquet", tmp_path / "curves.png"
    done = subprocess.run([str(COMMAND), *arguments("--book", book_csv, "--out", out, "--plot", plot)],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    table = pd.read_parquet(out)
    assert list(table.columns) == list(TABLE_COLUMNS)
    assert table["position_id"].tolist() == [row[0] for row in BOOK_ROWS]
    assert plot.read_bytes().startswith(b"\x89PNG") and plot.stat().st_size > 20_000
    lines = done.stdout.splitlines()
    assert lines[0] == "Book risk on Thu 2024-03-28 (curve instruments settle Mon 2024-04-01)"
    assert "(7 positions valued, 1 failed)" in done.stdout
    assert "  1 position on 1 instrument (OLD): Settlement Date is past Maturity" in lines
    assert "valued in this process" in done.stdout and f"Wrote the table (8 rows) to {out}" in done.stdout


@pytest.mark.parametrize("options, columns, says", [
    (["--key-rates", "--hedge-subset", "kind=bond"], 10,
     ["20 key-rate rebuilds", "Key-rate DV01 of the positions with kind=bond (5 valued positions) and its hedge in 4",
      "Left: 4 hedge instruments for 10 key rates leave key-rate DV01 of up to "]),
    (["--key-rates", "instruments", "--hedge-subset", "kind=bond"], 25,
     ["50 key-rate rebuilds", "Hedged: the largest key-rate DV01 of positions and hedge together is "]),
    (["--key-rate-tenors", "5Y,30Y", "--hedge-instruments", "T 2.625 02/15/29", "T 4.125 08/15/53"], 2,
     ["4 key-rate rebuilds", "  T 2.625 02/15/29   2029-02-15 ", "Hedged: the largest"]),
])
def test_key_rates_add_columns_and_print_and_draw_the_hedge(options, columns, says, book_csv, tmp_path, capsys):
    out, plot = tmp_path / "risk.csv", tmp_path / "curves.png"
    assert main(arguments("--book", book_csv, "--out", out, "--plot", plot, *options)) == 0
    table = pd.read_csv(out)
    key_rates = [name for name in table.columns if name.startswith("krd_")]
    assert len(key_rates) == columns and table.columns[-1] == "error"
    printed = capsys.readouterr().out
    assert all(text in printed for text in says), printed
    summary = printed[:printed.index("Wrote ")].splitlines()
    assert max(map(len, summary)) <= WIDTH
    # Three panels, the bars of the key rates below the two of the curves: 4 inches each at 110 dpi.
    assert int.from_bytes(plot.read_bytes()[20:24], "big") == 3 * 4 * 110


def test_a_refused_input_prints_every_problem_and_writes_nothing(tmp_path, capsys):
    book = book_table()
    book.loc[0, "face"] = "1,000,000"
    book.loc[3, "maturity_date"] = "2023-07-05"
    book.to_csv(tmp_path / "book.csv", index=False)
    out, plot = tmp_path / "risk.parquet", tmp_path / "curves.png"
    assert main(arguments("--book", tmp_path / "book.csv", "--out", out, "--plot", plot)) == 2
    printed = capsys.readouterr()
    assert printed.out == ""
    assert printed.err.splitlines() == [
        "vandrel-risk: the input was refused, nothing was written (2 problems):",
        f"  {tmp_path / 'book.csv'}, row 1, column 'face': not a finite number: '1,000,000'",
        f"  {tmp_path / 'book.csv'}, row 4, column 'maturity_date': the maturity is not after the issue date",
    ]
    assert not out.exists() and not plot.exists()


@pytest.mark.parametrize("options, message", [
    (["--out", "risk.xlsx"], "--out: the table is written as .csv or .parquet, not risk.xlsx"),
    (["--plot", "curves.pdf"], "--plot: the plot is written as .png, not curves.pdf"),
    (["--out", "absent/risk.csv"], "--out: no directory"),
    (["--workers", "2", "--scheduler", "tcp://127.0.0.1:8786"], "not allowed with argument"),
    (["--threads", "0"], "--threads and --partition-size 1 or more"),
    (["--partition-size", "0"], "--threads and --partition-size 1 or more"),
    (["--scheduler", "tcp://127.0.0.1:1", "--connect-timeout", "0"], "--connect-timeout is a positive number"),
    (["--out", "/proc/risk.csv"], "--out: cannot write /proc/risk.csv: "),
    (["--out", "risk.csv", "--plot", "/proc/curves.png"], "--plot: cannot write /proc/curves.png: "),
    (["--hedge-subset", "kind=bond"], "--hedge-subset and --hedge-instruments hedge key rates: add --key-rates"),
    (["--hedge-instruments", "B 04/25/24"], "--hedge-subset and --hedge-instruments hedge key rates: add --key-rates"),
    (["--key-rates", "curve"], "invalid choice: 'curve'"),
    (["--key-rate-tenors", "10Y,2Y"], "key-rate tenors are above 0 and increase: 10Y, 2Y"),
    (["--key-rate-tenors", "2Y,ten"], "not a key-rate tenor"),
    (["--key-rates", "instruments", "--key-rate-tenors", "2Y"], "--key-rate-tenors sets the tenors of key rates"),
    (["--key-rates", "--hedge-subset", "kind"], "not COLUMN=VALUE"),
    (["--key-rates", "--hedge-subset", "kind" * 10_000], "'kindkindkindkindkindkindkindkindkindkind'... (40,000 "
                                                         "characters)\n"),
])
def test_a_bad_option_is_refused_before_anything_runs(options, message, book_csv, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(SystemExit) as refused:
        main(arguments("--book", book_csv, *options))
    assert refused.value.code == 2 and message in capsys.readouterr().err
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv"]


def test_columns_to_hedge_or_group_by_are_checked_with_the_inputs(book_csv, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    assert main(arguments("--book", book_csv, "--key-rates", "--hedge-subset", "colour=red", "--group-by", "desk",
                          "--out-dir", "out")) == 2
    errors = capsys.readouterr().err.splitlines()
    assert errors[0] == "vandrel-risk: the input was refused, nothing was written (2 problems):"
    assert [line.split(": ")[0] for line in errors[1:]] == [f"  {book_csv}, column 'desk'", f"  {book_csv}, column 'colour'"]
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv"]


@pytest.mark.parametrize("options, line", [
    (["--out", "absent/risk.csv"], "vandrel-risk: --out: no directory absent"),
    (["--plot", "book.csv/curves.png"], "vandrel-risk: --plot: no directory book.csv"),
    (["--out", "/proc/risk.csv"], "vandrel-risk: --out: cannot write /proc/risk.csv: No such file or directory"),
    (["--out", "risk.csv", "--plot", "/proc/curves.png"],
     "vandrel-risk: --plot: cannot write /proc/curves.png: No such file or directory"),
])
def test_an_output_its_directory_cannot_take_is_refused_in_a_line(options, line, book_csv, tmp_path, monkeypatch,
                                                                  capsys):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(SystemExit) as refused:
        main(arguments("--book", book_csv, *options))
    # The options are well formed: the usage would only hide the reason.
    assert refused.value.code == 2 and capsys.readouterr().err.splitlines() == [line]
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv"]


def test_a_market_no_zero_curve_fits_fails_naming_the_instrument_and_why(book_market_table, book_csv, tmp_path,
                                                                         capsys):
    market = book_market_table.copy()
    market.loc[len(market) - 1, "quote"] = "0.01"  # the 30-year bond at 1 % of face
    market.to_csv(tmp_path / "market.csv", index=False)
    out = tmp_path / "risk.csv"
    options = arguments("--book", book_csv, "--out", out)
    options[options.index("--market") + 1] = str(tmp_path / "market.csv")
    assert main(options) == 1
    [line] = capsys.readouterr().err.splitlines()
    assert line.startswith(
        f"vandrel-risk: the zero curve cannot be built from {tmp_path / 'market.csv'}: instrument "
        f"'T 4.125 08/15/53' ({tmp_path / 'market.csv'} row 25), quoted CLEAN_PRICE 0.01: its price 0.0152129 per "
        "unit of face is at most the 0.670841 its flows up to 2052-08-15, the last pillar before it, are worth "
        "already: the discount factor at its maturity 2053-08-15 would have to be 0 or negative")
    assert line.endswith("(the library: Solver did not converge after 1000000.000000 iterations)")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv", "market.csv"]


@pytest.mark.parametrize("with_scheduler, says", [
    (False, "the Dask scheduler at {} cannot be reached: "),
    (True, "the Dask cluster at {} has no worker: none joined its scheduler within 0.2 s"),
])
def test_an_unreachable_scheduler_or_one_without_workers_fails_in_a_line_before_the_inputs_are_read(
        with_scheduler, says, tmp_path, capsys):
    with contextlib.ExitStack() as stack:
        address = "tcp://127.0.0.1:1"
        if with_scheduler:
            address = stack.enter_context(distributed.LocalCluster(
                n_workers=0, processes=False, dashboard_address=None, silence_logs=logging.ERROR)).scheduler_address
        # The book does not exist: read first, it would be refused with status 2.
        status = main(arguments("--book", tmp_path / "absent.csv", "--out", tmp_path / "risk.csv",
                                "--scheduler", address, "--connect-timeout", "0.2"))
    assert status == 5
    [line] = capsys.readouterr().err.splitlines()
    assert line.startswith("vandrel-risk: " + says.format(address))
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("writer, method", [(pd.DataFrame, "to_parquet"), (matplotlib.figure.Figure, "savefig")])
def test_an_output_that_cannot_be_written_leaves_none_of_them(writer, method, book_csv, tmp_path, monkeypatch,
                                                              capsys):
    def full(*_, **__):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(writer, method, full)
    out, plot = tmp_path / "risk.parquet", tmp_path / "curves.png"
    assert main(arguments("--book", book_csv, "--out", out, "--plot", plot)) == 4
    printed = capsys.readouterr()
    assert printed.out.startswith("Book risk on ") and "Wrote" not in printed.out
    assert printed.err == "vandrel-risk: the outputs could not be written, none was: [Errno 28] No space left on device\n"
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv"]


class Terminal(io.StringIO):
    def isatty(self):
        return True


@pytest.mark.parametrize("stream, told", [
    (io.StringIO, "valued 7 of 7 instruments (100%) in "),
    (Terminal, "valuing: "),
])
def test_progress_is_a_bar_on_a_terminal_and_lines_elsewhere(stream, told, book_csv, monkeypatch, capsys):
    monkeypatch.setattr(sys, "stderr", stream())
    options = arguments("--book", book_csv)
    options.remove("--no-progress")
    assert main(options) == 0
    assert told in sys.stderr.getvalue()
    assert ("\r" in sys.stderr.getvalue()) == (stream is Terminal)


def test_progress_off_a_terminal_is_a_line_per_interval_and_one_at_the_end():
    stream = io.StringIO()
    with Progress(True, stream, interval=0).counting(10) as advance:
        advance(3)
        advance(7)
    assert [line.split(" in ")[0] for line in stream.getvalue().splitlines()] == [
        "valued 3 of 10 instruments (30%)", "valued 10 of 10 instruments (100%)"]
