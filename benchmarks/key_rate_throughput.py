"""Throughput of key-rate risk in the book-risk job (not a test: run it by hand, after bash scripts/example.sh).

    .venv/bin/python benchmarks/key_rate_throughput.py [--positions 100000] [--instruments 20]
        [--instrument-counts 5 10 15 20 25] [--position-counts 25000 50000 200000]

On a local cluster of two worker processes, started once (its start is not timed), values books
generated on curves of the example market's instruments (a number of them, spread evenly over its
maturities, the first and the last always in), with and without key rates:
1. --positions positions over curves of each of --instrument-counts instruments;
2. books of each of --position-counts positions over --instruments instruments.
For each it prints the time to build the curves (the key-rate rebuilds are two per instrument),
the valuation's wall-clock time and rate, and the CPU seconds the workers spent, which other work
on the machine changes much less than the wall clock.
"""

import argparse
import logging
import os
import pathlib
import sys
import tempfile

import distributed
import numpy as np
import pandas as pd

from book_throughput import _cpu_seconds, machine
from vandrel_book import generate_book, run_book

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples"))
from make_book import MARKET, MARKET_DATE  # noqa: E402


def curve_market(instruments: int) -> pd.DataFrame:
    """That many of the example market's instruments, spread evenly over its maturities."""
    market = pd.read_csv(MARKET, dtype=str, keep_default_na=False).sort_values("maturity_date", ignore_index=True)
    if not 2 <= instruments <= len(market):
        raise SystemExit(f"a curve of 2 to {len(market)} instruments, not {instruments}")
    return market.iloc[np.round(np.linspace(0, len(market) - 1, instruments)).astype(int)]


def measure(client: distributed.Client, market: pd.DataFrame, book: pathlib.Path, key_rates: bool) -> dict:
    before = sum(client.run(_cpu_seconds).values())
    result = run_book(market, book, MARKET_DATE, scheduler=client.scheduler_info()["address"], key_rates=key_rates)
    cpu = sum(client.run(_cpu_seconds).values()) - before
    run = result.run
    return {"curves": run.seconds_curves, "valuation": run.seconds_valuation, "cpu": cpu,
            "rate": run.positions / run.seconds_valuation, "positions": run.positions,
            "valuations": run.distinct_instruments}


def compare(client: distributed.Client, folder: pathlib.Path, instruments: int, positions: int) -> None:
    """One book, valued with and without key rates."""
    market = curve_market(instruments)
    path = folder / f"book-{instruments}-{positions}.parquet"
    generate_book(market, MARKET_DATE, positions).to_parquet(path, index=False)
    plain, keyed = (measure(client, market, path, key_rates) for key_rates in (False, True))
    print(f"  {instruments:>3} instruments {positions:>9,} positions ({keyed['valuations']:,} instrument valuations): "
          f"key rates: curves {keyed['curves']:.2f} s, valuation {keyed['valuation']:.1f} s "
          f"({keyed['rate']:,.0f} positions/s, {keyed['cpu']:.1f} worker CPU s); "
          f"without: curves {plain['curves']:.2f} s, valuation {plain['valuation']:.1f} s "
          f"({plain['rate']:,.0f} positions/s, {plain['cpu']:.1f} worker CPU s); "
          f"key rates cost {keyed['cpu'] / plain['cpu']:.1f}x the worker CPU; load now {load()}")


def load() -> str:
    return ", ".join(f"{value:.1f}" for value in os.getloadavg())


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--positions", type=int, default=100_000)
    parser.add_argument("--instruments", type=int, default=20)
    parser.add_argument("--instrument-counts", type=int, nargs="*", default=[5, 10, 15, 20, 25])
    parser.add_argument("--position-counts", type=int, nargs="*", default=[25_000, 50_000, 200_000])
    args = parser.parse_args()

    print(f"Machine: {machine()}")
    with (tempfile.TemporaryDirectory() as folder,
          distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                   silence_logs=logging.ERROR) as cluster,
          distributed.Client(cluster) as client):
        print(f"By the number of curve instruments, {args.positions:,} positions, 2 worker processes:")
        for instruments in args.instrument_counts:
            compare(client, pathlib.Path(folder), instruments, args.positions)
        print(f"By the number of positions, {args.instruments} curve instruments, 2 worker processes:")
        for positions in args.position_counts:
            compare(client, pathlib.Path(folder), args.instruments, positions)


if __name__ == "__main__":
    main()
