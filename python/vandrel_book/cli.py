"""vandrel-risk: value a book against a market snapshot and write the risk table, a plot and a
directory of every table, a summary and a report; ``vandrel-risk explain``: explain its P&L between
two snapshots.

Exit status:

- 0 when the book was valued and every output written (positions that could not be valued are in
  the table, with their reasons);
- 1 when the zero curve (or a key-rate rebuild of it) cannot be built from the market, or the curve
  instruments cannot hedge the book;
- 2 when the input or an option was refused (every problem is printed), an output among them;
- 3 when the libraries of the ``book`` extra are not installed (``vandrel-risk`` then prints one line
  that ends in ``pip install 'vandrel[book]'``, where ``python -m vandrel_book`` raises the
  ImportError that says so);
- 4 when an output could not be written once the book was valued (the summary is printed);
- 5 when the Dask scheduler of ``--scheduler`` did not answer, or no worker had joined it, within
  ``--connect-timeout`` seconds (before any input was read), or when the cluster, a local one too,
  lost its scheduler or its workers during the valuation.

Every failure is one line on standard error, without a traceback, and leaves none of the outputs:
each is written to a temporary file in its directory, and all are renamed into place once every
one of them has been written.

Run as ``vandrel-risk`` (the installed command) or ``python -m vandrel_book``::

    vandrel-risk --market MARKET --book BOOK --date YYYY-MM-DD [--out OUT] [--plot PLOT]
                 [--workers N | --scheduler ADDRESS [--connect-timeout SECONDS]] [--threads N]
                 [--partition-size N] [--key-rates [tenors|instruments]] [--key-rate-tenors T,T,...]
                 [--hedge-instruments ID [ID ...]] [--hedge-subset COLUMN=VALUE]
                 [--scenarios NAME|FILE,...] [--group-by COLUMN,...] [--out-dir DIR [--format csv]]
                 [--no-progress]
    vandrel-risk explain --from-market MARKET --from-date YYYY-MM-DD --to-market MARKET
                 --to-date YYYY-MM-DD --book BOOK [--tenors T,T,...] [--group-by COLUMN,...]
                 [--threads N] [--out-dir DIR [--format csv]]
    vandrel-risk --version

``--market`` and ``--book``
    The input tables, ``.csv`` or ``.parquet`` (columns in :mod:`vandrel_book`).
``--date``
    The market date.
``--out``
    The risk table to write, ``.csv`` or ``.parquet``.
``--plot``
    The picture of the curves and spreads (and, with key rates, of the hedge) to write, ``.png``.
``--workers N``
    Value on a local Dask cluster of N worker processes (default 0: in this process).
``--scheduler ADDRESS``
    Value on a running Dask cluster instead (``tcp://host:8786``), reached before any input is read.
``--connect-timeout SECONDS``
    How long to wait for that scheduler to answer and have a worker (default 5).
``--threads N``
    Native threads each valuing process values on (default: the cores this process may use, and on
    a cluster each worker's share of the cores of its machine).
``--partition-size N``
    Distinct instruments per partition, one task on a cluster (default: 5,000 in this process, and
    on a cluster small enough that each worker's task thread gets a few, at most 5,000).
``--key-rates [tenors|instruments]``
    Add a key-rate DV01 column per key rate (``krd_<key rate>_money``), and print and plot the book's
    key-rate profile and its hedge. By default (``tenors``) at the fixed tenors 3M 6M 1Y 2Y 3Y 5Y 7Y
    10Y 20Y 30Y: each moves the curve instruments' rates by a triangular weight of their maturity (1
    at its tenor, 0 at the tenors either side, flat beyond the first and the last; the weights add up
    to 1 at every maturity), and the hedge is the least squares in the market's bonds nearest 2, 5,
    10 and 30 years, with the key-rate DV01 it leaves (the residual). ``instruments``: a key rate per
    curve instrument, its rate alone moved, hedged exactly in the curve instruments. A position's
    key-rate DV01s add up to its DV01 within 1e-5 of it plus (key rates + 1) x 1e-9 per unit of face.
``--key-rate-tenors T,T,...``
    The tenors of the key rates instead, increasing (``2Y,5Y,10Y,30Y``); implies ``--key-rates``.
``--hedge-instruments ID [ID ...]``
    With key rates, the market ids of the curve instruments to hedge in: exactly when as many as the
    key rates, by least squares when fewer (the residual shown).
``--hedge-subset COLUMN=VALUE``
    With key rates, hedge only the positions whose table column reads VALUE (e.g. ``kind=bond``, or
    a column of the book's own, ``desk=rates``).
``--scenarios NAME|FILE,...``
    Revalue every position over each scenario's curve, its z-spread held, beside the DV01 and
    convexity estimate: built-in scenarios by name (``all`` for every one) and files of scenarios
    (see :mod:`vandrel_book.scenarios`).
``--group-by COLUMN,...``
    Totals, DV01 by maturity, key rates, hedges and scenario P&L of each group of positions by these
    columns of the book's own (or ``kind``, ``instrument_id``), besides the whole book's.
``--out-dir DIR``
    Write every table (Parquet; CSV with ``--format csv``), ``summary.json``, the figures and
    ``report.html`` to DIR, whole or not at all (see :mod:`vandrel_book.run_files`).
``--no-progress``
    Say nothing on standard error while the run goes. By default it says when a cluster starts and
    how long that took, and how far the valuation got: a bar on a terminal, otherwise (a log, a
    pipe) a line every 10 s with the distinct instruments valued and the rate.
``--version``
    Print the installed version of vandrel and exit.

Options are checked before anything runs: an output suffix other than those above, a
negative ``--workers``, a ``--threads`` or ``--partition-size`` below 1, a ``--connect-timeout`` that is not
positive, tenors that are not tenors or do not increase, ``--key-rate-tenors`` with ``--key-rates
instruments``, or ``--hedge-subset`` or ``--hedge-instruments`` without key rates stop the command with
status 2 and its usage. Then an output whose directory does not exist or takes no new file (the
temporary files are made then) stops it with status 2 and a line, ``vandrel-risk: --out: no
directory results`` or ``vandrel-risk: --plot: cannot write /proc/curves.png: <reason>``.

``vandrel-risk explain`` values the book against the earlier market (``--from-market``,
``--from-date``) and the later one (``--to-market``, ``--to-date``) and splits each position's P&L
into carry, roll-down, the curve's parts (parallel and by key tenor, ``--tenors``), the spread and a
residual (see :mod:`vandrel_book.explain`), prints the book's and each group's, and with
``--out-dir`` writes its tables, ``summary.json``, a figure and ``report.html``. Its exit statuses
are the command's: 0, 1 (a curve that cannot be built), 2 (inputs or options refused), 4.
"""

from __future__ import annotations

import argparse
import contextlib
import datetime as dt
import importlib.metadata
import logging
import pathlib
import sys
import time
from collections.abc import Iterator, Sequence
from typing import NoReturn

from ._words import counted
from .explain import explain_book
from .key_rates import BY_INSTRUMENT, HedgeError, key_rate_tenors
from .market import CurveError
from .outputs import OutputDirectory, OutputFiles
from .report import TABLE_FORMATS, explain_summary, plot_curves, summary, write_table
from .run import CONNECT_TIMEOUT, ClusterError, run_book
from .run_files import TABLE_SUFFIXES, input_record, write_explain_files, write_run_files
from .scenarios import ALL, BUILT_IN
from .schema import InputError, echo

PROBLEMS_SHOWN = 50


def _date(text: str) -> dt.date:
    try:
        return dt.date.fromisoformat(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a date (YYYY-MM-DD): {echo(text)}") from None


def _subset(text: str) -> tuple[str, str]:
    column, equals, value = text.partition("=")
    if not equals or not column:
        raise argparse.ArgumentTypeError(f"not COLUMN=VALUE with a column of the risk table: {echo(text)}")
    return column, value


def _names(text: str) -> list[str]:
    names = [name.strip() for name in text.split(",")]
    if not all(names):
        raise argparse.ArgumentTypeError(f"not a list of names separated by commas: {echo(text)}")
    return names


def _tenors(text: str) -> tuple[str, ...]:
    try:
        return key_rate_tenors(text.split(","))
    except ValueError as exc:
        raise argparse.ArgumentTypeError(str(exc)) from None


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="vandrel-risk", description="Value a book of bills and bonds against a market snapshot: prices, "
        "yields, accrued interest, spreads and risk per position, totals and DV01 by maturity.",
        epilog=f"{EXPLAIN_USAGE}: explain the book's P&L between two market snapshots ({EXPLAIN_USAGE} --help).")
    parser.add_argument("--market", required=True, type=pathlib.Path,
                        help="curve instruments, .csv or .parquet (one row per bill or bond)")
    parser.add_argument("--book", required=True, type=pathlib.Path, help="positions, .csv or .parquet")
    parser.add_argument("--date", required=True, type=_date, help="market date, YYYY-MM-DD")
    parser.add_argument("--out", type=pathlib.Path, help=f"risk table to write ({' or '.join(TABLE_FORMATS)})")
    parser.add_argument("--plot", type=pathlib.Path, help="PNG of the curves and spreads to write")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=0,
                       help="start a local Dask cluster of this many worker processes (default: value in this process)")
    where.add_argument("--scheduler", help="address of a running Dask scheduler to value on")
    parser.add_argument("--connect-timeout", metavar="SECONDS", type=float, default=CONNECT_TIMEOUT,
                        help="seconds to wait for the scheduler to answer and have a worker "
                        f"(default {CONNECT_TIMEOUT:g})")
    parser.add_argument("--threads", type=int,
                        help="native threads per valuing process (default: its share of the cores)")
    parser.add_argument("--partition-size", type=int,
                        help="distinct instruments per partition (default: 5,000, and on a cluster a few per "
                        "worker thread)")
    parser.add_argument("--key-rates", nargs="?", const="tenors", choices=["tenors", BY_INSTRUMENT],
                        help="add a key-rate DV01 column per key rate, and print and plot the book's key-rate profile "
                        "and its hedge (builds two curves per key rate). tenors (default): 3M 6M 1Y 2Y 3Y 5Y 7Y 10Y 20Y "
                        "30Y, each moving the curve instruments' rates by a triangular weight of their maturity (1 at "
                        "its tenor, 0 at the tenors either side, flat beyond the ends; the weights add up to 1), hedged "
                        "by least squares in the market's bonds nearest 2Y, 5Y, 10Y and 30Y, the residual shown; "
                        "instruments: one per curve instrument, hedged exactly in them. A position's key-rate DV01s add "
                        "up to its DV01 within 1e-5 of it plus (key rates + 1) x 1e-9 per unit of face")
    parser.add_argument("--key-rate-tenors", metavar="T,T,...", type=_tenors,
                        help="the key rates' tenors, increasing, e.g. 2Y,5Y,10Y,30Y (implies --key-rates)")
    parser.add_argument("--hedge-instruments", metavar="ID", nargs="+",
                        help="market ids of the curve instruments to hedge in (with key rates): exactly when as many "
                        "as the key rates, by least squares when fewer, the residual shown")
    parser.add_argument("--hedge-subset", metavar="COLUMN=VALUE", type=_subset,
                        help="hedge only the positions whose table column reads VALUE, e.g. kind=bond "
                        "(with key rates; default: the whole book)")
    parser.add_argument("--scenarios", metavar="NAME|FILE,...", type=_names,
                        help="revalue every position over each scenario's curve, its z-spread held: built-in "
                        f"scenarios by name ({', '.join(BUILT_IN)}; {ALL} for every one) and files of scenarios "
                        "(.csv or .parquet: scenario, tenor, shift_bp)")
    parser.add_argument("--group-by", metavar="COLUMN,...", type=_names,
                        help="give totals, DV01 by maturity, key rates, hedges and scenario P&L for each group of "
                        "positions by these columns of the book's own (e.g. desk,portfolio), besides the whole book's")
    _output_directory_options(parser)
    _progress_option(parser)
    parser.add_argument("--version", action="version", version=f"%(prog)s {importlib.metadata.version('vandrel')}")
    return parser


def _output_directory_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--out-dir", metavar="DIR", type=pathlib.Path,
                        help="directory to write every table to, with summary.json, the figures and report.html "
                        "(made, or its files replaced, all at once)")
    parser.add_argument("--format", choices=list(TABLE_SUFFIXES), default="parquet",
                        help="how --out-dir writes its tables (default parquet)")


def _progress_option(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--no-progress", action="store_true",
                        help="say nothing while the run goes (default: a progress bar on a terminal, else a line "
                        "every 10 s)")


def _explain_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=EXPLAIN_USAGE, description="Explain a book's P&L from one market snapshot to a later one: "
        "carry, roll-down, the curve (parallel and by key tenor), the spread and what is left, per position.")
    parser.add_argument("--from-market", required=True, type=pathlib.Path, help="the earlier market, .csv or .parquet")
    parser.add_argument("--from-date", required=True, type=_date, help="its date, YYYY-MM-DD")
    parser.add_argument("--to-market", required=True, type=pathlib.Path, help="the later market, .csv or .parquet")
    parser.add_argument("--to-date", required=True, type=_date, help="its date, YYYY-MM-DD")
    parser.add_argument("--book", required=True, type=pathlib.Path, help="positions held over both, .csv or .parquet")
    parser.add_argument("--tenors", metavar="T,T,...", type=_tenors,
                        help="the key tenors of the curve's parts, increasing (default 3M,6M,1Y,2Y,3Y,5Y,7Y,10Y,20Y,30Y)")
    parser.add_argument("--group-by", metavar="COLUMN,...", type=_names,
                        help="give the P&L and its parts for each group of positions by these columns of the book's "
                        "own, besides the whole book's")
    parser.add_argument("--threads", type=int, help="native threads to value on (default: the cores this process may use)")
    _output_directory_options(parser)
    return parser


def _check_arguments(parser: argparse.ArgumentParser, args: argparse.Namespace) -> None:
    """Refuse what would fail only after the valuation, before anything runs."""
    if args.out is not None and args.out.suffix.lower() not in TABLE_FORMATS:
        parser.error(f"--out: the table is written as {' or '.join(TABLE_FORMATS)}, not {args.out.name}")
    if args.plot is not None and args.plot.suffix.lower() != ".png":
        parser.error(f"--plot: the plot is written as .png, not {args.plot.name}")
    if args.workers < 0 or any(value is not None and value < 1 for value in (args.threads, args.partition_size)):
        parser.error("--workers is 0 or more, --threads and --partition-size 1 or more")
    if not args.connect_timeout > 0:
        parser.error(f"--connect-timeout is a positive number of seconds, not {args.connect_timeout:g}")
    if args.key_rate_tenors is not None and args.key_rates == BY_INSTRUMENT:
        parser.error("--key-rate-tenors sets the tenors of key rates at tenors, not --key-rates instruments")
    if (args.hedge_subset is not None or args.hedge_instruments is not None) and not _key_rates(args):
        parser.error("--hedge-subset and --hedge-instruments hedge key rates: add --key-rates")


def _key_rates(args: argparse.Namespace) -> bool | str:
    """What run_book's ``key_rates`` is asked for: False, True (at tenors) or "instruments"."""
    if args.key_rates == BY_INSTRUMENT:
        return BY_INSTRUMENT
    return args.key_rates is not None or args.key_rate_tenors is not None


def _outputs(args: argparse.Namespace) -> dict[str, pathlib.Path]:
    """The files the command is asked to write, by option."""
    return {option: path for option, path in (("--out", args.out), ("--plot", args.plot)) if path is not None}


def _directory(args: argparse.Namespace) -> contextlib.AbstractContextManager[OutputDirectory | None]:
    """The output directory, checked before anything runs (refused in a line when it cannot be
    written), or nothing without ``--out-dir``."""
    if args.out_dir is None:
        return contextlib.nullcontext()
    try:
        return OutputDirectory(args.out_dir)
    except OSError as exc:
        _refuse_output("--out-dir", f"cannot write {exc.filename}: {exc.strerror}")


def _reserve(args: argparse.Namespace) -> OutputFiles:
    """The outputs' temporary files, made before anything runs; an output that cannot be made is
    refused in a line."""
    outputs = _outputs(args)
    for option, path in outputs.items():
        if not path.parent.is_dir():
            _refuse_output(option, f"no directory {path.parent}")
    try:
        return OutputFiles(outputs.values())
    except OSError as exc:
        option = next(option for option, path in outputs.items() if str(path) == exc.filename)
        _refuse_output(option, f"cannot write {exc.filename}: {exc.strerror}")


def _refuse_output(option: str, reason: str) -> NoReturn:
    """Exit with status 2 after a line on standard error, without the usage: the option is well
    formed, the file system does not take it."""
    print(f"vandrel-risk: {option}: {reason}", file=sys.stderr)
    raise SystemExit(2)


def main(argv: Sequence[str] | None = None) -> int:
    """Run the command: value the book, print the summary, write what was asked for.

    The summary goes to standard output, with a line per file written; refused inputs and failures
    go to standard error (at most 50 problems listed, then their count).

    Parameters
    ----------
    argv : Sequence[str], optional
        The arguments, without the program name; by default those of the command line.

    Returns
    -------
    int
        The exit status: 0 when valued (and written), 1 when the curve could not be built or the
        book not hedged, 2 when the inputs were refused, 4 when an output could not be written, 5
        when the scheduler did not answer or had no worker, or the cluster failed during the valuation.

    Raises
    ------
    SystemExit
        With status 2 (and the usage on standard error) for options that are missing, malformed or
        inconsistent, with status 2 and a line for an output that cannot be made in its directory;
        with status 0 for ``--help`` and ``--version``.

    Examples
    --------
    >>> import pathlib
    >>> import tempfile
    >>> import pandas as pd
    >>> from vandrel_book import example_market_path
    >>> from vandrel_book.cli import main
    >>> market = str(example_market_path())
    >>> folder = pathlib.Path(tempfile.mkdtemp())
    >>> pd.DataFrame({"position_id": ["P1"], "instrument_id": ["T 4.000 02/15/34"], "face": [1e6]}).to_csv(
    ...     folder / "book.csv", index=False)
    >>> status = main(["--market", market, "--book", str(folder / "book.csv"), "--date", "2024-03-28",
    ...                "--out", str(folder / "risk.csv"), "--no-progress"])  # doctest: +ELLIPSIS
    Book risk on Thu 2024-03-28 (curve instruments settle Mon 2024-04-01)
    ...
    Totals: market value 989,039.32, DV01 793.99, yield DV01 793.61 (1 position valued, 0 failed)
    ...
    Wrote the table (1 row) to .../risk.csv
    >>> status
    0

    A book that names an instrument the market does not have is refused, and the problems go to
    standard error:

    >>> import contextlib
    >>> import io
    >>> import shutil
    >>> pd.DataFrame({"position_id": ["P1"], "instrument_id": ["NOPE"], "face": [1e6]}).to_csv(
    ...     folder / "bad.csv", index=False)
    >>> errors = io.StringIO()
    >>> with contextlib.redirect_stderr(errors):
    ...     main(["--market", market, "--book", str(folder / "bad.csv"), "--date", "2024-03-28"])
    2
    >>> print(errors.getvalue().replace(str(folder), "FOLDER"), end="")
    vandrel-risk: the input was refused, nothing was written (1 problem):
      FOLDER/bad.csv, row 1, column 'instrument_id': 'NOPE' is not a market instrument and the row gives no terms
    >>> shutil.rmtree(folder)
    """
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == [EXPLAIN]:
        return explain_main(argv[1:])
    parser = _parser()
    args = parser.parse_args(argv)
    _check_arguments(parser, args)
    started = time.perf_counter()
    with _reserve(args) as outputs, _directory(args) as directory, _no_logs():
        try:
            result = run_book(args.market, args.book, args.date, workers=args.workers, scheduler=args.scheduler,
                              partition_size=args.partition_size, progress=not args.no_progress,
                              key_rates=_key_rates(args), key_rate_tenors=args.key_rate_tenors,
                              hedge_subset=args.hedge_subset, hedge_instruments=args.hedge_instruments,
                              threads=args.threads, connect_timeout=args.connect_timeout,
                              scenarios=args.scenarios, group_by=args.group_by)
        except InputError as exc:
            _refused(exc)
            return 2
        except (CurveError, HedgeError) as exc:
            return _failed(exc, 1)
        except ClusterError as exc:
            return _failed(exc, 5)
        print(summary(result))
        try:
            if args.out is not None:
                write_table(result.table, args.out, files=outputs)
            if args.plot is not None:
                plot_curves(result, args.plot, files=outputs)
            written = [] if directory is None else write_run_files(
                directory, result, _inputs({"market": args.market, "book": args.book, "scenarios": args.scenarios}),
                _options(args), time.perf_counter() - started, args.format)
            outputs.commit()
            if directory is not None:
                directory.commit()
        except OSError as exc:
            return _failed(f"the outputs could not be written, none was: {exc}", 4)
    if args.out is not None:
        print(f"Wrote the table ({counted(len(result.table), 'row')}) to {args.out}")
    if args.plot is not None:
        print(f"Wrote the plot to {args.plot}")
    _wrote(args.out_dir, written)
    return 0


EXPLAIN = "explain"
"""The command's second job: ``vandrel-risk explain ...`` explains a book's P&L between two snapshots."""
EXPLAIN_USAGE = f"vandrel-risk {EXPLAIN}"


def explain_main(argv: Sequence[str]) -> int:
    """Run ``vandrel-risk explain``: explain the book's P&L, print its summary, write what was asked for.

    Exit status as the command's (0 done, 1 a curve that cannot be built, 2 input or options refused,
    4 an output that could not be written).

    Examples
    --------
    >>> import pathlib
    >>> import tempfile
    >>> import pandas as pd
    >>> from vandrel_book import example_book, example_market_path
    >>> from vandrel_book.cli import main
    >>> folder = pathlib.Path(tempfile.mkdtemp())
    >>> example_book().to_csv(folder / "book.csv", index=False)
    >>> market = str(example_market_path())
    >>> main(["explain", "--from-market", market, "--from-date", "2024-03-28", "--to-market", market,
    ...       "--to-date", "2024-04-04", "--book", str(folder / "book.csv"), "--out-dir", str(folder / "pnl"),
    ...       "--format", "csv"])  # doctest: +ELLIPSIS
    P&L from Thu 2024-03-28 to Thu 2024-04-04: 3 positions (3 explained, 0 matured, 0 gone, 0 new, 0 failed)
    ...
    Wrote 6 files to .../pnl; open .../pnl/report.html
    0
    >>> sorted(path.name for path in (folder / "pnl").iterdir())  # doctest: +NORMALIZE_WHITESPACE
    ['explain.csv', 'explain.png', 'explain_totals.csv', 'rate_moves.csv', 'report.html', 'summary.json']
    """
    parser = _explain_parser()
    args = parser.parse_args(argv)
    if args.threads is not None and args.threads < 1:
        parser.error(f"--threads is 1 or more, not {args.threads}")
    if not args.to_date > args.from_date:
        parser.error(f"--to-date comes after --from-date: not {args.from_date} to {args.to_date}")
    started = time.perf_counter()
    with _directory(args) as directory:
        try:
            result = explain_book((args.from_market, args.to_market), args.book, (args.from_date, args.to_date),
                                  tenors=args.tenors, group_by=args.group_by, threads=args.threads)
        except InputError as exc:
            _refused(exc)
            return 2
        except CurveError as exc:
            return _failed(exc, 1)
        print(explain_summary(result))
        try:
            written = [] if directory is None else write_explain_files(
                directory, result, _inputs({"from_market": args.from_market, "to_market": args.to_market,
                                                  "book": args.book}),
                _options(args), time.perf_counter() - started, args.format)
            if directory is not None:
                directory.commit()
        except OSError as exc:
            return _failed(f"the outputs could not be written, none was: {exc}", 4)
    _wrote(args.out_dir, written)
    return 0


def _inputs(sources: dict[str, object]) -> dict[str, object]:
    return {name: input_record(source) for name, source in sources.items() if source is not None}


def _options(args: argparse.Namespace) -> dict[str, object]:
    """The options as ``summary.json`` records them."""
    return {name: str(value) if isinstance(value, pathlib.Path | dt.date) else value
            for name, value in vars(args).items()}


def _wrote(directory: pathlib.Path | None, written: Sequence[str]) -> None:
    if directory is not None:
        print(f"Wrote {counted(len(written), 'file')} to {directory}; open {directory / 'report.html'}")


@contextlib.contextmanager
def _no_logs() -> Iterator[None]:
    """No library's log on standard error while the command runs: Dask logs, with tracebacks, what
    the command says in its one line (a cluster lost) or what a run recovers from (a task retried)."""
    previous = logging.root.manager.disable
    logging.disable(logging.CRITICAL)
    try:
        yield
    finally:
        logging.disable(previous)


def _refused(exc: InputError) -> None:
    print(f"vandrel-risk: the input was refused, nothing was written ({counted(len(exc.problems), 'problem')}):",
          file=sys.stderr)
    for problem in exc.problems[:PROBLEMS_SHOWN]:
        print(f"  {problem}", file=sys.stderr)
    if len(exc.problems) > PROBLEMS_SHOWN:
        print(f"  ... and {len(exc.problems) - PROBLEMS_SHOWN:,} more", file=sys.stderr)


def _failed(reason: object, status: int) -> int:
    """The status, once the reason is on standard error in one line."""
    print(f"vandrel-risk: {reason}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
