"""Throughput of the book-risk job (not a test: run it by hand, after bash scripts/example.sh).

    .venv/bin/python benchmarks/book_throughput.py [--positions 1000000] [--pool 20000] [--scaling 200000]

Generates a book of --positions positions (fixed seed) on the example market, then:
1. values its first --scaling positions on local clusters of one and of two worker processes and
   prints positions per second per worker and the speed-up (valuation only, cluster start excluded),
   and positions per CPU second of a worker (which other work on the machine does not change);
2. runs the whole job on all positions on two worker processes, as vandrel-risk does: reading and
   checking the inputs, building the curves, starting the cluster, valuing, writing the table as
   Parquet, and prints the time of each step.
"""

import argparse
import logging
import os
import pathlib
import platform
import resource
import sys
import tempfile
import time

import distributed
import pandas as pd

from vandrel_book import generate_book, run_book, write_table

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples"))
from make_book import MARKET, MARKET_DATE  # noqa: E402


def _cpu_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def valuation_rate(book_path: pathlib.Path, workers: int) -> tuple[float, float, int, int]:
    """(positions per second, positions per CPU second of a worker, positions, instrument valuations)
    on a local cluster of worker processes; the CPU seconds do not depend on what else runs here."""
    with (distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                                   silence_logs=logging.ERROR) as cluster,
          distributed.Client(cluster) as client):
        before = sum(client.run(_cpu_seconds).values())
        run = run_book(MARKET, book_path, MARKET_DATE, scheduler=cluster.scheduler_address).run
        cpu = sum(client.run(_cpu_seconds).values()) - before
    return run.positions / run.seconds_valuation, run.positions / cpu, run.positions, run.distinct_instruments


def machine() -> str:
    """The processor, the cores, and the load others put on them (the figures depend on both)."""
    with open("/proc/cpuinfo") as cpuinfo:
        model = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")), "?")
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    return f"{model}, {os.cpu_count()} cores, {platform.python_implementation()} {platform.python_version()}; " \
           f"load average {load}"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--positions", type=int, default=1_000_000)
    parser.add_argument("--pool", type=int, default=20_000, help="off-the-run instruments in the generated book")
    parser.add_argument("--scaling", type=int, default=200_000, help="positions of the one- and two-worker runs")
    args = parser.parse_args()

    print(f"Machine: {machine()}")
    with tempfile.TemporaryDirectory() as folder:
        book = generate_book(MARKET, MARKET_DATE, args.positions, pool=args.pool)
        book_path, part_path, out = (pathlib.Path(folder) / name for name in ("book.parquet", "part.parquet",
                                                                              "risk.parquet"))
        book.to_parquet(book_path, index=False)
        book.head(args.scaling).to_parquet(part_path, index=False)
        print(f"Book: {len(book):,} positions on {MARKET.name} of {MARKET_DATE} and {args.pool:,} off-the-run "
              "instruments")

        rates = {}
        for workers in (1, 2):
            rate, per_cpu_second, positions, valuations = valuation_rate(part_path, workers)
            rates[workers] = rate
            print(f"{workers} worker process(es): {positions:,} positions ({valuations:,} instrument valuations) at "
                  f"{rate:,.0f} positions/s, {rate / workers:,.0f} positions/s per worker, "
                  f"{per_cpu_second:,.0f} positions per CPU second of a worker")
        print(f"Speed-up from one to two worker processes: {rates[2] / rates[1]:.2f}x")

        started = time.perf_counter()
        result = run_book(MARKET, book_path, MARKET_DATE, workers=2)
        valued = time.perf_counter()
        write_table(result.table, out)
        done = time.perf_counter()
        run = result.run
        steps = {"inputs": run.seconds_inputs, "curves": run.seconds_curves,
                 "cluster start and stop": run.seconds_start, "valuation": run.seconds_valuation}
        steps["assembling the result"] = valued - started - sum(steps.values())
        steps["writing the table"] = done - valued
        print(f"Whole job on 2 worker processes: {run.positions:,} positions, {run.distinct_instruments:,} distinct "
              f"instruments ({run.distinct_instruments:,} instrument valuations in {run.partitions} partitions), "
              f"{done - started:.1f} s: " + ", ".join(f"{name} {seconds:.1f} s" for name, seconds in steps.items()))
        print(f"{pd.read_parquet(out).shape[0]:,} rows written; load average now "
              f"{', '.join(f'{value:.1f}' for value in os.getloadavg())}")

if __name__ == "__main__":
    main()
