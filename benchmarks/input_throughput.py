"""Reading and checking a large book (not a test: run it by hand).

    .venv/bin/python benchmarks/input_throughput.py [--positions 1000000] [--runs 5] [--folder DIR]

Generates a book of --positions positions (fixed seed) on the example market, writes it as Parquet
and as CSV (into --folder, reused when the files are there, or a temporary folder), then times, over
--runs runs each: reading each file alone (read_table), load_inputs on each file and on the book as
a DataFrame, and cutting the checked book into the partitions of distinct instruments the job values
(instrument_partitions) and into partitions of positions (partitions). It prints the median and
the fastest run of each, and the load average before and after: the machine is shared, so compare
figures of one run of this script.
"""

import argparse
import datetime as dt
import os
import pathlib
import statistics
import tempfile
import time
from collections.abc import Callable

from engine_throughput import machine
from vandrel_book import example_market_path, generate_book, load_inputs, partitions
from vandrel_book.run import instrument_partitions
from vandrel_book.schema import read_table

MARKET_DATE = dt.date(2024, 3, 28)


def timed(runs: int, step: Callable[[], object]) -> tuple[float, float]:
    """(median, fastest) seconds of ``runs`` calls of step."""
    seconds = []
    for _ in range(runs):
        started = time.perf_counter()
        step()
        seconds.append(time.perf_counter() - started)
    return statistics.median(seconds), min(seconds)


def book_files(folder: pathlib.Path, positions: int) -> dict[str, pathlib.Path]:
    paths = {suffix: folder / f"book_{positions}.{suffix}" for suffix in ("parquet", "csv")}
    if not all(path.exists() for path in paths.values()):
        book = generate_book(example_market_path(), MARKET_DATE, positions)
        book.to_parquet(paths["parquet"], index=False)
        book.to_csv(paths["csv"], index=False)
    return paths


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--positions", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--folder", type=pathlib.Path, help="where the book files are kept (default: a temporary one)")
    args = parser.parse_args()

    print(f"Machine: {machine()}")
    with tempfile.TemporaryDirectory() as scratch:
        paths = book_files(args.folder or pathlib.Path(scratch), args.positions)
        frame = read_table(paths["parquet"], "book")[0]
        market = example_market_path()
        steps: dict[str, Callable[[], object]] = {
            **{f"read_table {kind}": (lambda path=path: read_table(path, "book")) for kind, path in paths.items()},
            **{f"load_inputs {kind}": (lambda path=path: load_inputs(market, path, MARKET_DATE))
               for kind, path in paths.items()},
            "load_inputs DataFrame": lambda: load_inputs(market, frame, MARKET_DATE),
        }
        checked = load_inputs(market, paths["parquet"], MARKET_DATE)[1]
        steps["instrument_partitions"] = lambda: instrument_partitions(checked)
        steps["partitions"] = lambda: partitions(checked)
        print(f"Book: {args.positions:,} positions holding {len(checked.instruments):,} distinct instruments; "
              f"{args.runs} runs each, median (fastest) seconds")
        for name, step in steps.items():
            median, fastest = timed(args.runs, step)
            print(f"  {name:<24} {median:7.3f} ({fastest:.3f})")
    print(f"Load average now {', '.join(f'{value:.1f}' for value in os.getloadavg())}")


if __name__ == "__main__":
    main()
