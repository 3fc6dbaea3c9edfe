"""Throughput of the book job's batch engine, against a floor kernel and end to end (run by hand,
never by the tests or CI), after ``bash scripts/dev-build.sh``:

    PYTHONPATH=build/dev .venv/bin/python benchmarks/engine_throughput.py [--rounds 5] [--partitions 20]
        [--million-rounds 3] [--command-rounds 3] [--memory-positions 1000000 10000000]
        [--only PART ...] [--skip PART ...]

Parts (in this order; --only and --skip choose them by name; all but callgrind by default):

- ``core``: per-core rate. The instrument valuations of the first --partitions partitions of a
  generated million-position book (as the job values them: each partition's instruments, once per
  partition) are valued by ``_engine.value_instruments`` on one thread, with key rates (the
  example's 25 curve instruments: 53 curves) and without (3 curves), and by
  ``benchmarks/floor_kernel.cpp`` on the same columns and curves, in alternation, --rounds times;
  the ratio engine / floor (of CPU seconds) is taken within each round and its median reported.
  The floor runs three ways: interpolating every curve at every flow; with a table of each payment
  day's factors on all curves started afresh with each partition, as the engine's per-thread memo
  is with each call; and with that table kept for the run. The floor's figures are checked against
  the engine's first. Also timed: ``value_partition`` on one thread (the engine and the pandas
  around it).
- ``curves``: the engine's per-core rate, with and without key rates, against the number of curve
  instruments: books of --partitions partitions generated on markets of --curve-instruments of the
  example's instruments (spread evenly over its maturities, the first and the last always in), the
  key-rate rebuilds two per instrument; the time to build the curves too.
- ``threads``: the engine on one and on two threads over the same partitions, alternating; the
  speed-up is the median of the rounds' ratios, beside the CPU seconds two threads spend against
  one.
- ``million``: the valuation of the million positions (200 partitions) in this process on two
  threads and on a local cluster of two worker processes (one thread each), with and without key
  rates, --million-rounds times each (the cluster started once, its start not timed).
- ``command``: ``vandrel-risk --key-rates`` from a Parquet book of a million positions to the
  written Parquet table, timed from the command's start to its exit, with its own step timings.
- ``callgrind``: instructions per valuation (valgrind's callgrind counts, repeatable on a busy
  machine) of the engine on one thread, with and without key rates, over the instruments of
  --callgrind-partitions partitions, and of the floor kernel over the same, with the functions that
  take the most of them (needs valgrind; slow: about a minute per measurement). The engine's
  functions have names only in a build that keeps its symbols (the Release build strips the
  module), e.g. ``cmake -S . -B build/profile -G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_FLAGS=-g -DCMAKE_STRIP=/bin/true ...`` and ``cmake --build build/profile --target
  _engine``, run with ``PYTHONPATH=build/profile:build/dev``; the profiles stay in build/bench/.
- ``memory``: peak resident memory of ``vandrel-risk --key-rates --out`` on books of
  --memory-positions positions, in this process and on two worker processes: the largest sum of
  the resident sets of the command and all its descendants (Dask's workers and nanny processes
  included), sampled every 50 ms.

The floor kernel is built by g++ with the flags of the project's Release build (``-O3 -DNDEBUG
-std=c++20``, no ``-march``) into build/bench/.
"""

from __future__ import annotations

import argparse
import dataclasses
import datetime as dt
import json
import logging
import os
import pathlib
import pickle
import platform
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from collections.abc import Callable, Sequence
from importlib import metadata

import numpy as np
import pandas as pd
import psutil

import vandrel_book
from vandrel import date as vd
from vandrel import rates
from vandrel_book import _engine, build_curves, evaluation_context, generate_book, load_inputs, market_data
from vandrel_book.market import MarketData
from vandrel_book.run import partitions, value_partitions
from vandrel_book.valuation import UNIT_FIGURES, Partition, engine_columns, value_partition

ROOT = pathlib.Path(__file__).resolve().parents[1]
KERNEL_SOURCE = ROOT / "benchmarks" / "floor_kernel.cpp"
KERNEL = ROOT / "build" / "bench" / "floor_kernel"
KERNEL_FLAGS = ["-O3", "-DNDEBUG", "-std=c++20", "-Wall", "-Wextra"]
MARKET = vandrel_book.example_market_path()
MARKET_DATE = dt.date(2024, 3, 28)
POOL = 2000

# The floor kernel's codes for the library's enumerations, by name.
KERNEL_CODES = {
    "quote_type": (rates.QuoteType, {"RATE": 0, "PRICE": 1, "CLEAN_PRICE": 2, "DIRTY_PRICE": 3}),
    "day_count": (vd.DCM, {"ACT_360": 0, "ACT_365F": 1}),
    "business_day_convention": (vd.BDC, {"NO_ADJ": 0, "FOLLOWING": 1, "PRECEEDING": 2, "MODIFIED_FOLLOWING": 3}),
    "yield_type": (rates.YieldCalcType, {"STREET": 0}),
}
# The engine's own entry (not its threads' lambda, whose name starts the same: toggling there
# would stop the count).
ENGINE_ENTRY = ("Book::value_instruments(Book::InstrumentTable const&, Book::BookCurves const&, "
                "EvaluationContext const&, unsigned int)")
KERNEL_COLUMNS = ["kind", "issue_date", "dated_date", "maturity_date", "quote_type", "day_count",
                  "business_day_convention", "yield_type", "calendar", "settlement_lag", "frequency"]


# --- the machine and the load -------------------------------------------------------------------


def load() -> str:
    return ", ".join(f"{value:.2f}" for value in os.getloadavg())


def machine() -> str:
    with open("/proc/cpuinfo") as cpuinfo:
        model = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")), "?")
    memory = psutil.virtual_memory().total / 2**30
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    versions = ", ".join(f"{name} {metadata.version(name)}" for name in ("numpy", "pandas", "pyarrow", "distributed"))
    return (f"{model}, {os.cpu_count()} cores, {memory:.0f} GiB, {platform.system()} {platform.release()}; "
            f"{platform.python_implementation()} {platform.python_version()}, vandrel {metadata.version('vandrel')} "
            f"(vandrel_book from {pathlib.Path(vandrel_book.__file__).parent}), {versions}; {compiler}")


def median_of(values: Sequence[float]) -> float:
    return statistics.median(values)


def spread(values: Sequence[float]) -> str:
    return f"median {median_of(values):.3g} (min {min(values):.3g}, max {max(values):.3g}, n={len(values)})"


# --- the book and the market --------------------------------------------------------------------


@dataclasses.dataclass
class Setup:
    parts: list[Partition]
    keyed: MarketData
    plain: MarketData


def set_up(positions: int) -> Setup:
    book = generate_book(MARKET, MARKET_DATE, positions, pool=POOL)
    market, checked = load_inputs(MARKET, book, MARKET_DATE)
    ctx = evaluation_context(market, checked, MARKET_DATE)
    keyed = market_data(build_curves(market, ctx, True)[0])
    plain = market_data(build_curves(market, ctx, False)[0])
    return Setup(partitions(checked), keyed, plain)


@dataclasses.dataclass
class EngineInput:
    """A partition's instruments as the engine takes them."""

    rows: int
    columns: dict[str, np.ndarray]
    tenors: list[str]


def engine_inputs(parts: Sequence[Partition], data: MarketData) -> list[EngineInput]:
    return [EngineInput(len(part.instruments), *engine_columns(part.instruments, data)) for part in parts]


def run_engine(data: MarketData, item: EngineInput, threads: int) -> tuple:
    """The engine's call as ``valuation.unit_table`` makes it."""
    return _engine.value_instruments(
        item.columns, item.rows, sorted(data.calendars), item.tenors,
        [(name, holidays, list(weekend)) for name, (holidays, weekend) in sorted(data.calendars.items())],
        int((data.market_date - dt.date(1970, 1, 1)).days), data.days, data.discount_factors, data.interpolation,
        len(data.key_rate_labels), data.nss_parameters, data.nss_discounting, threads)


def engine_times(data: MarketData, items: Sequence[EngineInput], threads: int) -> tuple[float, float]:
    """(wall-clock seconds, CPU seconds of all this process's threads) of the engine over the items."""
    started, cpu = time.perf_counter(), time.process_time()
    for item in items:
        run_engine(data, item, threads)
    return time.perf_counter() - started, time.process_time() - cpu


def engine_figures(data: MarketData, items: Sequence[EngineInput]) -> np.ndarray:
    """Rows x (UNIT_FIGURES, then the key rates) as the engine gives them, the floor kernel's layout."""
    tables = []
    for item in items:
        figures, by_key_rate, _ = run_engine(data, item, 1)
        tables.append(np.column_stack([figures[name] for name in UNIT_FIGURES] + [np.asarray(by_key_rate)]))
    return np.vstack(tables)


# --- the floor kernel ---------------------------------------------------------------------------


def build_kernel() -> pathlib.Path:
    if not KERNEL.exists() or KERNEL.stat().st_mtime < KERNEL_SOURCE.stat().st_mtime:
        KERNEL.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["g++", *KERNEL_FLAGS, str(KERNEL_SOURCE), "-o", str(KERNEL)], check=True)
    return KERNEL


def _kernel_codes(name: str, numbers: np.ndarray, relevant: np.ndarray) -> np.ndarray:
    enum, codes = KERNEL_CODES[name]
    by_number = {int(member): codes.get(member_name, -1) for member_name, member in enum.__members__.items()}
    mapped = np.array([by_number.get(int(number), -1) for number in numbers], dtype=np.int64)
    if (mapped[relevant] < 0).any():
        raise SystemExit(f"the floor kernel has no {name} {numbers[relevant & (mapped < 0)][0]}")
    return np.where(relevant, mapped, 0)


def _tenor_counts(text: str) -> list[int]:
    count, unit = int(text[:-1]), text[-1].upper()
    return [count * (unit == part) for part in "DWMY"]


def write_kernel_input(path: pathlib.Path, data: MarketData, items: Sequence[EngineInput]) -> None:
    """The rows of all the partitions, one after another, with the market, for floor_kernel."""
    if any(item.tenors != items[0].tenors for item in items):
        raise SystemExit("the partitions index different tenor lists")
    if data.interpolation != int(rates.InterpolationType.LOGLINEAR) or (
            data.nss_parameters is not None and data.nss_discounting != int(rates.DiscountingType.CONTINUOUS)):
        raise SystemExit("the floor kernel interpolates log-linearly and discounts NSS continuously")
    columns = {name: np.concatenate([item.columns[name] for item in items]) for name in items[0].columns}
    bond = columns["kind"] == 1
    for name in KERNEL_CODES:
        columns[name] = _kernel_codes(name, columns[name], bond if name == "yield_type" else np.full(bond.shape, True))
    rows, (curves, pillars) = len(columns["kind"]), data.discount_factors.shape
    calendars = sorted(data.calendars.items())
    header = [rows, curves, pillars, len(data.key_rate_labels), (data.market_date - dt.date(1970, 1, 1)).days,
              data.nss_parameters is not None, len(calendars), len(items[0].tenors), len(items)]
    with open(path, "wb") as out:
        out.write(b"VBFLOOR1")
        out.write(np.asarray(header, "<i8").tobytes())
        out.write(np.asarray(data.nss_parameters or [0.0] * 6, "<f8").tobytes())
        out.write(np.asarray(data.days, "<i8").tobytes())
        out.write(np.ascontiguousarray(data.discount_factors, "<f8").tobytes())
        out.write(np.asarray([_tenor_counts(text) for text in items[0].tenors], "<i8").tobytes())
        for _, (holidays, weekend) in calendars:
            out.write(np.asarray([sum(1 << day for day in weekend), len(holidays)], "<i8").tobytes())
            out.write(np.asarray(holidays, "<i8").tobytes())
        for name in KERNEL_COLUMNS:
            out.write(np.asarray(columns[name], "<i8").tobytes())
        for name in ("coupon", "quote"):
            out.write(np.asarray(columns[name], "<f8").tobytes())
        out.write(np.cumsum([0] + [item.rows for item in items[:-1]]).astype("<i8").tobytes())


# The floor kernel's ways of finding discount factors: every curve interpolated at every flow, or
# from a table of each payment day's factors on all curves, started afresh with each partition
# (as the engine's memo is with each call) or kept for the run.
FLOORS = {"floor": [], "floor, day table": ["--day-table"], "floor, day table kept": ["--day-table-kept"]}


def run_kernel(input_path: pathlib.Path, output_path: pathlib.Path, floor: str = "floor") -> tuple[float, float]:
    """(wall-clock seconds, CPU seconds) of one pass of the floor kernel."""
    command = [str(KERNEL), str(input_path), str(output_path), *FLOORS[floor]]
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    return report["seconds"][0], report["cpu_seconds"][0]


def kernel_agreement(engine: np.ndarray, floor: np.ndarray) -> str:
    """How far the floor's figures are from the engine's, where both valued the instrument."""
    valued = ~np.isnan(engine[:, 0])
    disagree = int((valued != ~np.isnan(floor[:, 0])).sum())
    both = valued & ~np.isnan(floor[:, 0])
    names = ["price", "dirty", "accrued", "yield", "z-spread bp", "NSS yield", "NSS spread bp", "duration",
             "convexity"] + (["key rates"] if engine.shape[1] > 9 else [])
    columns = list(range(9)) + ([slice(9, None)] if engine.shape[1] > 9 else [])
    gaps = [np.nanmax(np.abs(engine[both][:, column] - floor[both][:, column])
                      / np.maximum(np.abs(engine[both][:, column]), 1.0)) for column in columns]
    return (f"{both.sum():,} valued by both, {disagree} valued by one only; largest differences (relative to the "
            "figure where it exceeds 1): "
            + ", ".join(f"{name} {gap:.1e}" for name, gap in zip(names, gaps)))


# --- the parts ----------------------------------------------------------------------------------


def part_core(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    build_kernel()
    sample = setup.parts[:args.partitions]
    for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
        items = engine_inputs(sample, data)
        rows = sum(item.rows for item in items)
        input_path, output_path = folder / "kernel.in", folder / "kernel.out"
        write_kernel_input(input_path, data, items)
        run_kernel(input_path, output_path)
        floor = np.fromfile(output_path, "<f8").reshape(rows, -1)
        print(f"Per core, {label} ({data.discount_factors.shape[0]} curves), {rows:,} instrument valuations in "
              f"{len(sample)} partitions; floor against engine: {kernel_agreement(engine_figures(data, items), floor)}")
        times: dict[str, list[tuple[float, float]]] = {"engine": [], **{name: [] for name in FLOORS},
                                                       "value_partition": []}
        for _ in range(args.rounds):
            times["engine"].append(engine_times(data, items, 1))
            for name in FLOORS:
                times[name].append(run_kernel(input_path, output_path, name))
            started, cpu = time.perf_counter(), time.process_time()
            for part in sample:
                value_partition(data, part, 1)
            times["value_partition"].append((time.perf_counter() - started, time.process_time() - cpu))
        for name, measured in times.items():
            cpu, wall = ([1e6 * pair[which] / rows for pair in measured] for which in (1, 0))
            print(f"  {name:<21} us per instrument valuation, CPU: {spread(cpu)}; wall clock: median "
                  f"{median_of(wall):.3g}")
        for floor_name in FLOORS:
            ratios = [engine[1] / kernel[1] for engine, kernel in zip(times["engine"], times[floor_name])]
            print(f"  engine / {floor_name}, CPU: {spread(ratios)} (target: within 3x)")
        print(f"  load average now {load()}")


def curve_market(instruments: int) -> pd.DataFrame:
    """That many of the example market's instruments, spread evenly over its maturities."""
    market = pd.read_csv(MARKET, dtype=str, keep_default_na=False).sort_values("maturity_date", ignore_index=True)
    if not 2 <= instruments <= len(market):
        raise SystemExit(f"a curve of 2 to {len(market)} instruments, not {instruments}")
    return market.iloc[np.round(np.linspace(0, len(market) - 1, instruments)).astype(int)]


def part_curves(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    positions = args.partitions * len(setup.parts[0].positions)
    print(f"Per core against the curve instruments, books of {positions:,} positions:")
    for count in args.curve_instruments:
        market_table = curve_market(count)
        book = generate_book(market_table, MARKET_DATE, positions, pool=POOL)
        market, checked = load_inputs(market_table, book, MARKET_DATE)
        ctx = evaluation_context(market, checked, MARKET_DATE)
        parts = partitions(checked)
        rates_per = {}
        for label, key_rates in (("with key rates", True), ("without", False)):
            started = time.perf_counter()
            data = market_data(build_curves(market, ctx, key_rates)[0])
            built = time.perf_counter() - started
            items = engine_inputs(parts, data)
            rows = sum(item.rows for item in items)
            per = [1e6 * engine_times(data, items, 1)[1] / rows for _ in range(args.rounds)]
            rates_per[label] = f"{median_of(per):.1f} CPU us per valuation (curves built in {built:.2f} s)"
        print(f"  {count:>3} curve instruments ({rows:,} valuations): "
              + "; ".join(f"{label} {text}" for label, text in rates_per.items()) + f"; load average now {load()}")


def part_threads(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    """Wall-clock speed-up, and the CPU time two threads spend against one (which the load changes much
    less: two threads that do no more work than one reach 2x on two idle cores)."""
    items = engine_inputs(setup.parts[:args.partitions], setup.keyed)
    one, two = [], []
    for _ in range(args.rounds):
        one.append(engine_times(setup.keyed, items, 1))
        two.append(engine_times(setup.keyed, items, 2))
    speed_ups = [single[0] / double[0] for single, double in zip(one, two)]
    work = [double[1] / single[1] for single, double in zip(one, two)]
    print(f"Engine 1 -> 2 threads, key rates, {sum(item.rows for item in items):,} valuations: 1 thread "
          f"{median_of([wall for wall, _ in one]):.3f} s, 2 threads {median_of([wall for wall, _ in two]):.3f} s; "
          f"speed-up {spread(speed_ups)} (target 1.8x); CPU seconds of 2 threads / 1 thread {spread(work)}; "
          f"load average now {load()}")


def _cpu_seconds() -> float:
    return time.process_time()


def _children_cpu_seconds() -> float:
    """CPU seconds of the finished child processes (and the descendants they waited for)."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


class PeakMemory:
    """The largest sum of the resident sets of a process and all its descendants, sampled."""

    def __init__(self, pid: int, every: float = 0.05) -> None:
        self._process = psutil.Process(pid)
        self._every = every
        self._stop = threading.Event()
        self.peak = 0
        self._thread = threading.Thread(target=self._sample, daemon=True)

    def _resident(self) -> int:
        total = 0
        for process in [self._process, *self._process.children(recursive=True)]:
            try:
                total += process.memory_info().rss
            except psutil.Error:
                pass
        return total

    def _sample(self) -> None:
        while not self._stop.is_set():
            try:
                self.peak = max(self.peak, self._resident())
            except psutil.Error:
                return
            self._stop.wait(self._every)

    def __enter__(self) -> PeakMemory:
        self._thread.start()
        return self

    def __exit__(self, *exc: object) -> None:
        self._stop.set()
        self._thread.join()


def part_million(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    import distributed

    positions = sum(len(part.positions) for part in setup.parts)
    valuations = sum(part.positions["instrument"].nunique() for part in setup.parts)
    print(f"{positions:,} positions, {valuations:,} instrument valuations in {len(setup.parts)} partitions:")
    targets = {"with key rates": 5.0, "without key rates": 2.0}
    for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
        seconds, cpu = [], []
        for _ in range(args.million_rounds):
            started = time.process_time()
            seconds.append(value_partitions(data, setup.parts, threads=2)[1].seconds_valuation)
            cpu.append(time.process_time() - started)
        print(f"  in this process, 2 threads, {label}: {spread(seconds)} s (target {targets[label]:g} s), "
              f"{median_of(cpu):.1f} CPU s; load average now {load()}")
    with (distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                   silence_logs=logging.ERROR) as cluster,
          distributed.Client(cluster) as client):
        for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
            seconds, cpu = [], []
            with PeakMemory(os.getpid()) as memory:
                for _ in range(args.million_rounds):
                    before = sum(client.run(_cpu_seconds).values())
                    seconds.append(value_partitions(data, setup.parts, scheduler=cluster.scheduler_address
                                                    )[1].seconds_valuation)
                    cpu.append(sum(client.run(_cpu_seconds).values()) - before)
            workers = sum(client.run(lambda: psutil.Process().memory_info().rss).values())
            print(f"  2 worker processes, {label}: {spread(seconds)} s (target {targets[label]:g} s), "
                  f"{median_of(cpu):.1f} worker CPU s; this process "
                  f"and its workers peaked at {memory.peak / 2**30:.2f} GiB (workers now {workers / 2**30:.2f} GiB); "
                  f"load average now {load()}")


_RUN_LINE = re.compile(r"Run: .*?; ([\d.]+) s in all: inputs ([\d.]+) s, curves ([\d.]+) s(?:, cluster start and "
                       r"stop ([\d.]+) s)?, valuation ([\d.]+) s")


def write_book(folder: pathlib.Path, positions: int) -> pathlib.Path:
    path = folder / f"book-{positions}.parquet"
    if not path.exists():
        generate_book(MARKET, MARKET_DATE, positions, pool=POOL).to_parquet(path, index=False)
    return path


def run_command(book: pathlib.Path, out: pathlib.Path, extra: Sequence[str] = ()) -> tuple[float, dict, int]:
    """(seconds from start to exit, its CPU seconds and the run's own step timings, peak resident bytes of the
    command's process tree) of vandrel-risk --key-rates."""
    command = [sys.executable, "-m", "vandrel_book", "--market", str(MARKET), "--book", str(book), "--date",
               MARKET_DATE.isoformat(), "--out", str(out), "--key-rates", "--no-progress", *extra]
    started, cpu = time.perf_counter(), _children_cpu_seconds()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    with PeakMemory(process.pid) as memory:
        stdout, stderr = process.communicate()
    seconds = time.perf_counter() - started
    if process.returncode != 0:
        raise SystemExit(f"vandrel-risk failed ({process.returncode}): {stderr[-2000:]}")
    found = _RUN_LINE.search(stdout)
    steps = {"CPU": _children_cpu_seconds() - cpu}
    if found:
        steps |= {name: float(value) for name, value in zip(
            ("all", "inputs", "curves", "cluster", "valuation"), found.groups()) if value is not None}
    return seconds, steps, memory.peak


def part_command(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    book = write_book(folder, args.positions)
    runs = [run_command(book, folder / "risk.parquet") for _ in range(args.command_rounds)]
    rows = pd.read_parquet(folder / "risk.parquet", columns=["position_id"]).shape[0]
    steps = {name: median_of([run[1][name] for run in runs]) for name in runs[0][1]}
    print(f"vandrel-risk --key-rates, {args.positions:,} positions, Parquet in and out ({rows:,} rows written), "
          f"in this process: end to end {spread([run[0] for run in runs])} s (target 20 s); the run's own steps "
          "(medians): "
          + ", ".join(f"{name} {value:.1f} s" for name, value in steps.items())
          + f"; the rest (start, the market's own instruments, hedge, writing) "
          f"{median_of([run[0] - run[1]['all'] for run in runs]):.1f} s; "
          f"load average now {load()}")


def part_memory(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    for positions in args.memory_positions:
        started = time.perf_counter()
        book = write_book(folder, positions)
        made = time.perf_counter() - started
        for where, extra in (("in this process", []), ("on 2 worker processes", ["--workers", "2"])):
            seconds, steps, peak = run_command(book, folder / "risk.parquet", extra)
            print(f"vandrel-risk --key-rates, {positions:,} positions {where}: peak resident {peak / 2**30:.2f} GiB "
                  f"(the command and its descendants), {seconds:.1f} s end to end ("
                  + ", ".join(f"{name} {value:.1f} s" for name, value in steps.items())
                  + f"); book generated in {made:.0f} s, {book.stat().st_size / 2**20:.0f} MiB; load average now "
                  f"{load()}")


def engine_once(path: pathlib.Path) -> None:
    """The engine over the pickled (market, inputs) on one thread, for callgrind to count."""
    with open(path, "rb") as source:
        data, items = pickle.load(source)
    for item in items:
        run_engine(data, item, 1)


def callgrind(command: Sequence[str], out: pathlib.Path, toggle: str) -> tuple[int, list[str]]:
    """(instructions, the lines of the functions that take the most, their own instructions) of the toggled
    function; the profile stays in ``out`` for callgrind_annotate."""
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
                    f"--toggle-collect={toggle}", *command], check=True, capture_output=True)
    annotated = subprocess.run(["callgrind_annotate", "--threshold=95", str(out)],
                               check=True, capture_output=True, text=True).stdout.splitlines()
    total = next(int(line.split()[0].replace(",", "")) for line in annotated if "PROGRAM TOTALS" in line)
    rows = [line for line in annotated if re.match(r"\s*[\d,]+ ", line)][1:16]
    return total, rows


def _function_line(line: str) -> tuple[int, str]:
    """(instructions, function) of a line of callgrind_annotate's table, the file and object left out."""
    count, name = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line).groups()
    name = re.sub(r"\s*\[[^\]]*\]$", "", name)
    place, _, function = name.partition(":")
    return int(count.replace(",", "")), function if function and ("/" in place or place == "???") else name


def part_callgrind(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    build_kernel()
    profiles = KERNEL.parent
    sample = setup.parts[:args.callgrind_partitions]
    for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
        items = engine_inputs(sample, data)
        rows = sum(item.rows for item in items)
        with open(folder / "engine.pickle", "wb") as sink:
            pickle.dump((data, items), sink)
        write_kernel_input(folder / "kernel.in", data, items)
        curves = data.discount_factors.shape[0]
        measured = {"engine": callgrind([sys.executable, __file__, "--engine-once", str(folder / "engine.pickle")],
                                        profiles / f"engine-{curves}.callgrind", ENGINE_ENTRY)}
        for index, (name, options) in enumerate(FLOORS.items()):
            measured[name] = callgrind([str(KERNEL), str(folder / "kernel.in"), str(folder / "kernel.out"), *options],
                                       profiles / f"floor{index}-{curves}.callgrind", "main")
        print(f"Callgrind, {label}, {rows:,} instrument valuations in {len(items)} partitions: instructions per "
              "valuation " + ", ".join(f"{name} {total / rows:,.0f}" for name, (total, _) in measured.items())
              + "; engine / " + ", engine / ".join(f"{name} {measured['engine'][0] / measured[name][0]:.2f}"
                                                   for name in FLOORS))
        for name in ("engine", "floor, day table"):
            print(f"  {name}, instructions per valuation by function (its own, not its callees'):")
            for line in measured[name][1]:
                count, function = _function_line(line)
                print(f"    {count / rows:>10,.0f} {function[:140]}")


PARTS: dict[str, Callable[[Setup, argparse.Namespace, pathlib.Path], None]] = {
    "core": part_core, "curves": part_curves, "threads": part_threads, "million": part_million, "command": part_command,
    "callgrind": part_callgrind, "memory": part_memory}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--positions", type=int, default=1_000_000, help="positions of the generated book")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--partitions", type=int, default=20, help="partitions of the per-core and thread parts")
    parser.add_argument("--million-rounds", type=int, default=3)
    parser.add_argument("--command-rounds", type=int, default=3)
    parser.add_argument("--memory-positions", type=int, nargs="*", default=[1_000_000, 10_000_000])
    parser.add_argument("--skip", nargs="*", default=[], choices=list(PARTS))
    parser.add_argument("--only", nargs="*", default=[], choices=list(PARTS))
    parser.add_argument("--callgrind-partitions", type=int, default=2)
    parser.add_argument("--curve-instruments", type=int, nargs="*", default=[5, 10, 15, 20, 25])
    parser.add_argument("--engine-once", type=pathlib.Path, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.engine_once:
        engine_once(args.engine_once)
        return
    chosen = [name for name in PARTS
              if name not in args.skip and (name in args.only if args.only else name != "callgrind")]

    print(f"Machine: {machine()}")
    print(f"Load average at the start: {load()}")
    started = time.perf_counter()
    setup = set_up(args.positions)
    print(f"Book of {args.positions:,} positions and curves ({setup.keyed.discount_factors.shape[0]} with key rates, "
          f"{len(setup.keyed.days)} pillar dates) made in {time.perf_counter() - started:.0f} s")
    with tempfile.TemporaryDirectory() as folder:
        for name in chosen:
            PARTS[name](setup, args, pathlib.Path(folder))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
