"""Throughput of the book job's batch engine, against a floor kernel and end to end (run by hand,
never by the tests or CI), after ``bash scripts/dev-build.sh``:

    PYTHONPATH=build/dev .venv/bin/python benchmarks/engine_throughput.py [--rounds 5] [--passes 5]
        [--million-rounds 3] [--command-rounds 3] [--memory-positions 1000000 10000000]
        [--only PART ...] [--skip PART ...]

The job values each distinct instrument of the book once (``Book.instruments``), in partitions of
instruments (``run.instrument_partitions``: 5,000 in this process, smaller on a cluster so that each
worker thread gets a few), then joins the per-unit figures to all the positions at once
(``valuation.book_table``). A generated book of --positions positions of the example's shape
(``generate_book``'s defaults on the example market) is checked once; its curves are built with key
rates (the example's 25 curve instruments: 53 curves) and without (3 curves).

Parts (in this order; --only and --skip choose them by name; all but callgrind by default):

- ``core``: per-core rate. The book's distinct instruments, in the job's partitions of 5,000, are
  valued by ``_engine.value_instruments`` on one thread (called once per partition, as
  ``valuation.unit_table`` calls it), with key rates and without, and by
  ``benchmarks/floor_kernel.cpp`` on the same columns and curves, in alternation, --rounds times of
  --passes passes over the instruments each; the ratio engine / floor (of CPU seconds) is taken
  within each round and its median reported. The floor runs three ways: interpolating every curve
  at every flow; with a table of each payment day's factors on all curves started afresh with each
  partition, as the engine's per-thread memo is with each call; and with that table kept for the
  pass. The floor's figures are checked against the engine's first. Also timed: ``unit_table`` on
  one thread (the engine and the pandas around it).
- ``curves``: the engine's per-core rate, with and without key rates, against the number of curve
  instruments: books of --positions positions generated on markets of --curve-instruments of the
  example's instruments (spread evenly over its maturities, the first and the last always in), the
  key-rate rebuilds two per instrument; the time to build the curves too.
- ``threads``: the engine on one and on two threads over the same instruments, alternating; the
  speed-up is the median of the rounds' ratios, beside the CPU seconds two threads spend against
  one.
- ``million``: the book valued as ``run_book`` values it once its curves are built, to the risk table
  ready: ``run.value_partitions`` (what ``RunInfo.seconds_valuation`` measures) and the join
  (``book_table`` over the concatenated per-unit tables), in this process on two threads and on a
  local cluster of two worker processes (one thread each, started once by ``run.local_cluster``, its
  start not timed), with and without key rates, --million-rounds times each.
- ``command``: ``vandrel-risk --key-rates`` from a Parquet book of --positions positions to the
  written Parquet table, timed from the command's start to its exit, with the run's own step
  timings (its summary's ``Run:`` line) and the wall clock of each step (``benchmarks/command_steps.py``
  runs the command with a timer around each function ``run_book`` and the command call by name).
- ``callgrind``: instructions per valuation (valgrind's callgrind counts, repeatable on a busy
  machine) of the engine on one thread, with and without key rates, over the book's distinct
  instruments, and of the floor kernel over the same, with the functions that take the most of them
  (needs valgrind; slow: about a minute per measurement). The engine's functions have names only in
  a build that keeps its symbols (the Release build strips the module), e.g. ``cmake -S . -B
  build/profile -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DCMAKE_STRIP=/bin/true
  ...`` and ``cmake --build build/profile --target _engine``, run with
  ``PYTHONPATH=build/profile:build/dev``; the profiles stay in build/bench/.
- ``memory``: peak resident memory of ``vandrel-risk --key-rates --out`` on books of
  --memory-positions positions, in this process and on two worker processes: the largest sum of
  the resident sets of the command and all its descendants (Dask's workers and nanny processes
  included), sampled every 50 ms.

The load average is printed before and after each part: the machine may be shared, and wall-clock
figures under load are lower bounds (CPU seconds depend much less on it). The floor kernel is built
by g++ with the flags of the project's Release build (``-O3 -DNDEBUG -std=c++20``, no ``-march``)
into build/bench/.
"""

from __future__ import annotations

import argparse
import dataclasses
import datetime as dt
import json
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
from typing import TYPE_CHECKING

import numpy as np
import pandas as pd
import psutil

import vandrel_book
from vandrel import date as vd
from vandrel import rates
from vandrel_book import _engine, build_curves, evaluation_context, generate_book, load_inputs, market_data
from vandrel_book.market import MarketData
from vandrel_book.run import instrument_partitions, local_cluster, value_partitions
from vandrel_book.schema import Book
from vandrel_book.valuation import book_table, calendar_rules, engine_columns, unit_table

from command_steps import COMMAND_STEPS, RUN_STEPS

if TYPE_CHECKING:
    from distributed import Client

ROOT = pathlib.Path(__file__).resolve().parents[1]
KERNEL_SOURCE = ROOT / "benchmarks" / "floor_kernel.cpp"
# The engine's figures the floor kernel writes, in its order. It computes the z-spread as the library
# does (added to discount factors), duration and convexity on the clean price as the library's methods,
# and a bill's yield from the market date: the agreement line shows those apart from the engine's
# standard figures by their definitions; it computes no yield risk.
FLOOR_FIGURES = ["clean_price_unit", "dirty_price_unit", "accrued_unit", "yield_dec", "z_spread_bp", "nss_yield_dec",
                 "nss_spread_bp", "duration_years", "convexity_years2"]
KERNEL = ROOT / "build" / "bench" / "floor_kernel"
STEP_TIMER = ROOT / "benchmarks" / "command_steps.py"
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
    """The checked book, its distinct instruments in the job's partitions, and the market with key
    rates and without, with the seconds their curves took to build."""

    book: Book
    parts: list[pd.DataFrame]
    keyed: MarketData
    plain: MarketData
    seconds_curves: dict[str, float]


def market_both_ways(market_table: str | pathlib.Path | pd.DataFrame, positions: int) -> Setup:
    """A book of that many positions generated on the market, checked, and the curves built both ways."""
    book = generate_book(market_table, MARKET_DATE, positions, pool=POOL)
    market, checked = load_inputs(market_table, book, MARKET_DATE)
    ctx = evaluation_context(market, checked, MARKET_DATE)
    built, seconds = {}, {}
    for label, key_rates in (("with key rates", True), ("without key rates", False)):
        started = time.perf_counter()
        built[label] = market_data(build_curves(market, ctx, key_rates)[0])
        seconds[label] = time.perf_counter() - started
    return Setup(checked, instrument_partitions(checked), built["with key rates"], built["without key rates"],
                 seconds)


@dataclasses.dataclass
class EngineInput:
    """A partition's instruments as the engine takes them."""

    rows: int
    columns: dict[str, np.ndarray]
    tenors: list[str]


def engine_inputs(parts: Sequence[pd.DataFrame], data: MarketData) -> list[EngineInput]:
    return [EngineInput(len(part), *engine_columns(part, data)) for part in parts]


def run_engine(data: MarketData, item: EngineInput, threads: int) -> tuple:
    """The engine's call as ``valuation.unit_table`` makes it."""
    return _engine.value_instruments(
        item.columns, item.rows, sorted(data.calendars), item.tenors, calendar_rules(data),
        int((data.market_date - dt.date(1970, 1, 1)).days), data.days, data.discount_factors, data.interpolation,
        len(data.key_rate_labels), data.nss_parameters, data.nss_discounting, threads)


def timed(step: Callable[[], object], passes: int) -> tuple[float, float]:
    """(wall-clock seconds, CPU seconds of all this process's threads) of that many calls of step."""
    started, cpu = time.perf_counter(), time.process_time()
    for _ in range(passes):
        step()
    return time.perf_counter() - started, time.process_time() - cpu


def engine_times(data: MarketData, items: Sequence[EngineInput], threads: int, passes: int) -> tuple[float, float]:
    """(wall-clock seconds, CPU seconds) of the engine over the items, that many times."""
    return timed(lambda: [run_engine(data, item, threads) for item in items], passes)


def engine_figures(data: MarketData, items: Sequence[EngineInput]) -> np.ndarray:
    """Rows x (FLOOR_FIGURES, then the key rates) as the engine gives them, the floor kernel's layout."""
    tables = []
    for item in items:
        figures, by_key_rate, _ = run_engine(data, item, 1)
        tables.append(np.column_stack([figures[name] for name in FLOOR_FIGURES] + [np.asarray(by_key_rate)]))
    return np.vstack(tables)


# --- the floor kernel ---------------------------------------------------------------------------


class KernelCannot(Exception):
    """The floor kernel does the library's own conventions only (coupon dates stepped forward, accrual by
    the day count, lags in calendar days) and the figures as the engine first defined them."""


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
        raise KernelCannot(f"the floor kernel has no {name} {numbers[relevant & (mapped < 0)][0]}")
    return np.where(relevant, mapped, 0)


def _tenor_counts(text: str) -> list[int]:
    count, unit = int(text[:-1]), text[-1].upper()
    return [count * (unit == part) for part in "DWMY"]


def write_kernel_input(path: pathlib.Path, data: MarketData, items: Sequence[EngineInput]) -> None:
    """The instruments of all the partitions, one after another, with the market, for floor_kernel."""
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
# (as the engine's memo is with each call) or kept for the pass over all of them.
FLOORS = {"floor": [], "floor, day table": ["--day-table"], "floor, day table kept": ["--day-table-kept"]}


def run_kernel(input_path: pathlib.Path, output_path: pathlib.Path, floor: str = "floor", passes: int = 1
               ) -> tuple[float, float]:
    """(wall-clock seconds, CPU seconds) of that many passes of the floor kernel (its reading the input
    not counted)."""
    command = [str(KERNEL), str(input_path), str(output_path), "--repeat", str(passes), *FLOORS[floor]]
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    return sum(report["seconds"]), sum(report["cpu_seconds"])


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
    for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
        items = engine_inputs(setup.parts, data)
        rows = sum(item.rows for item in items)
        input_path, output_path = folder / "kernel.in", folder / "kernel.out"
        try:
            write_kernel_input(input_path, data, items)
            run_kernel(input_path, output_path)
            floor = np.fromfile(output_path, "<f8").reshape(rows, -1)
            agreement = f"floor against engine: {kernel_agreement(engine_figures(data, items), floor)}"
            floors = list(FLOORS)
        except KernelCannot as cannot:
            agreement, floors = f"{cannot}: the engine alone", []
        print(f"Per core, {label} ({data.discount_factors.shape[0]} curves), {rows:,} instrument valuations in "
              f"{len(items)} partitions, {args.passes} passes a round; {agreement}")
        times: dict[str, list[tuple[float, float]]] = {"engine": [], **{name: [] for name in floors},
                                                       "unit_table": []}
        for _ in range(args.rounds):
            times["engine"].append(engine_times(data, items, 1, args.passes))
            for name in floors:
                times[name].append(run_kernel(input_path, output_path, name, args.passes))
            times["unit_table"].append(timed(lambda: [unit_table(part, data, 1) for part in setup.parts], args.passes))
        valuations = rows * args.passes
        for name, measured in times.items():
            cpu, wall = ([1e6 * pair[which] / valuations for pair in measured] for which in (1, 0))
            print(f"  {name:<21} us per instrument valuation, CPU: {spread(cpu)}; wall clock: median "
                  f"{median_of(wall):.3g}")
        for floor_name in floors:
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
    print(f"Per core against the curve instruments, books of {args.positions:,} positions:")
    for count in args.curve_instruments:
        drawn = market_both_ways(curve_market(count), args.positions)
        rates_per = {}
        for label, data in (("with key rates", drawn.keyed), ("without", drawn.plain)):
            items = engine_inputs(drawn.parts, data)
            rows = sum(item.rows for item in items)
            per = [1e6 * engine_times(data, items, 1, args.passes)[1] / (rows * args.passes)
                   for _ in range(args.rounds)]
            built = drawn.seconds_curves["without key rates" if label == "without" else label]
            rates_per[label] = f"{median_of(per):.1f} CPU us per valuation (curves built in {built:.2f} s)"
        print(f"  {count:>3} curve instruments ({rows:,} distinct instruments): "
              + "; ".join(f"{label} {text}" for label, text in rates_per.items()) + f"; load average now {load()}")


def part_threads(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    """Wall-clock speed-up, and the CPU time two threads spend against one (which the load changes much
    less: two threads that do no more work than one reach 2x on two idle cores)."""
    items = engine_inputs(setup.parts, setup.keyed)
    one, two = [], []
    for _ in range(args.rounds):
        one.append(engine_times(setup.keyed, items, 1, args.passes))
        two.append(engine_times(setup.keyed, items, 2, args.passes))
    speed_ups = [single[0] / double[0] for single, double in zip(one, two)]
    work = [double[1] / single[1] for single, double in zip(one, two)]
    print(f"Engine 1 -> 2 threads, key rates, {sum(item.rows for item in items):,} instrument valuations in "
          f"{len(items)} partitions, {args.passes} passes a round: 1 thread "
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


@dataclasses.dataclass
class Valued:
    """A run's valuation to the risk table: its partitions, the engine's step (RunInfo.seconds_valuation), the
    join, all of it (wall clock), and its CPU seconds (this process's and its workers')."""

    partitions: int
    engine: float
    join: float
    total: float
    cpu: float


def value_book(book: Book, data: MarketData, client: Client | None) -> Valued:
    """The book valued as run_book values it once the curves are built, to the table ready: on the
    cluster of ``client``, or in this process on two threads."""
    worker_cpu = (lambda: sum(client.run(_cpu_seconds).values())) if client else (lambda: 0.0)
    started, cpu, workers = time.perf_counter(), time.process_time(), worker_cpu()
    units, info = value_partitions(data, book, client=client, threads=None if client else 2)
    joined = time.perf_counter()
    book_table(book.positions, book.instruments, pd.concat(units), data)
    done = time.perf_counter()
    return Valued(info.partitions, info.seconds_valuation, done - joined, done - started,
                  time.process_time() - cpu + worker_cpu() - workers)


def million_line(where: str, label: str, runs: Sequence[Valued]) -> str:
    targets = {"with key rates": 5.0, "without key rates": 2.0}
    return (f"  {where}, {runs[0].partitions} partitions, {label}: curves built to table ready "
            f"{spread([run.total for run in runs])} s (target {targets[label]:g} s): valuation "
            f"(RunInfo.seconds_valuation) {median_of([run.engine for run in runs]):.2f} s, join "
            f"{median_of([run.join for run in runs]):.2f} s; {median_of([run.cpu for run in runs]):.1f} CPU s")


def part_million(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    book = setup.book
    print(f"{len(book.positions):,} positions holding {len(book.instruments):,} distinct instruments:")
    markets = (("with key rates", setup.keyed), ("without key rates", setup.plain))
    for label, data in markets:
        runs = [value_book(book, data, None) for _ in range(args.million_rounds)]
        print(million_line("in this process, 2 threads", label, runs)
              + f" (this process); load average now {load()}")
    with local_cluster(2) as client:
        for label, data in markets:
            with PeakMemory(os.getpid()) as memory:
                runs = [value_book(book, data, client) for _ in range(args.million_rounds)]
            workers = sum(client.run(lambda: psutil.Process().memory_info().rss).values())
            print(million_line("2 worker processes", label, runs)
                  + f" (this process and the workers); this process and its workers peaked at "
                  f"{memory.peak / 2**30:.2f} GiB (workers now {workers / 2**30:.2f} GiB); load average now {load()}")


_RUN_LINE = re.compile(r"Run: .*?; ([\d.]+) s in all: inputs ([\d.]+) s, curves ([\d.]+) s(?:, cluster start and "
                       r"stop ([\d.]+) s)?, valuation ([\d.]+) s")
# The command's steps in the order it takes them (command_steps.py times all but the rests).
STEP_ORDER = ["start and imports", "inputs", "curves", "valuation", "join", "market instruments", "curve points",
              "hedge", "the rest of run_book", "summary", "writing the table", "the rest of main", "exit"]


def write_book(folder: pathlib.Path, positions: int) -> pathlib.Path:
    path = folder / f"book-{positions}.parquet"
    if not path.exists():
        generate_book(MARKET, MARKET_DATE, positions, pool=POOL).to_parquet(path, index=False)
    return path


@dataclasses.dataclass
class CommandRun:
    """A run of vandrel-risk: seconds from start to exit, CPU seconds of the command and its descendants,
    the peak resident bytes of its process tree, the step timings of its summary's ``Run:`` line, and the
    wall clock of each of its steps (STEP_ORDER)."""

    seconds: float
    cpu: float
    peak: int
    run_info: dict[str, float]
    steps: dict[str, float]


def command_steps(launched: float, seconds: float, timings: dict) -> dict[str, float]:
    """The command's steps (STEP_ORDER) from command_steps.py's timings, the rests by difference."""
    steps = {"start and imports": timings["imported"] - launched, **timings["steps"]}
    steps["the rest of run_book"] = steps["run_book"] - sum(steps.get(step, 0.0) for step in set(RUN_STEPS.values()))
    steps["the rest of main"] = timings["main"] - sum(steps.get(step, 0.0) for step in set(COMMAND_STEPS.values()))
    steps["exit"] = seconds - steps["start and imports"] - timings["main"]
    return {step: steps.get(step, 0.0) for step in STEP_ORDER}


def run_command(book: pathlib.Path, folder: pathlib.Path, extra: Sequence[str] = ()) -> CommandRun:
    """vandrel-risk --key-rates on the book, the table written to Parquet, through command_steps.py."""
    timings = folder / "steps.json"
    command = [sys.executable, str(STEP_TIMER), str(timings), "--market", str(MARKET), "--book", str(book),
               "--date", MARKET_DATE.isoformat(), "--out", str(folder / "risk.parquet"), "--key-rates",
               "--no-progress", *extra]
    launched, started, cpu = time.time(), time.perf_counter(), _children_cpu_seconds()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    with PeakMemory(process.pid) as memory:
        stdout, stderr = process.communicate()
    seconds = time.perf_counter() - started
    if process.returncode != 0:
        raise SystemExit(f"vandrel-risk failed ({process.returncode}): {stderr[-2000:]}")
    found = _RUN_LINE.search(" ".join(stdout.split()))
    if not found:
        raise SystemExit(f"vandrel-risk printed no Run: line: {stdout[-2000:]}")
    run_info = {name: float(value) for name, value in zip(("all", "inputs", "curves", "cluster", "valuation"),
                                                            found.groups()) if value is not None}
    return CommandRun(seconds, _children_cpu_seconds() - cpu, memory.peak, run_info,
                      command_steps(launched, seconds, json.loads(timings.read_text())))


def medians(runs: Sequence[dict[str, float]]) -> str:
    return ", ".join(f"{name} {median_of([run[name] for run in runs]):.2f} s" for name in runs[0])


def part_command(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    book = write_book(folder, args.positions)
    runs = [run_command(book, folder) for _ in range(args.command_rounds)]
    rows = pd.read_parquet(folder / "risk.parquet", columns=["position_id"]).shape[0]
    print(f"vandrel-risk --key-rates, {args.positions:,} positions, Parquet in and out ({rows:,} rows written), "
          f"in this process: end to end {spread([run.seconds for run in runs])} s (target 20 s), "
          f"{median_of([run.cpu for run in runs]):.1f} CPU s (medians); the Run: line: "
          f"{medians([run.run_info for run in runs])}; "
          f"each step: {medians([run.steps for run in runs])}; load average now {load()}")


def part_memory(setup: Setup, args: argparse.Namespace, folder: pathlib.Path) -> None:
    for positions in args.memory_positions:
        started = time.perf_counter()
        book = write_book(folder, positions)
        made = time.perf_counter() - started
        for where, extra in (("in this process", []), ("on 2 worker processes", ["--workers", "2"])):
            run = run_command(book, folder, extra)
            print(f"vandrel-risk --key-rates, {positions:,} positions {where}: peak resident "
                  f"{run.peak / 2**30:.2f} GiB (the command and its descendants), {run.seconds:.1f} s end to end, "
                  f"{run.cpu:.1f} CPU s; the Run: line: "
                  f"{medians([run.run_info])}; each step: {medians([run.steps])}; book generated in {made:.0f} s, "
                  f"{book.stat().st_size / 2**20:.0f} MiB; load average now {load()}")
            sys.stdout.flush()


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
    for label, data in (("with key rates", setup.keyed), ("without key rates", setup.plain)):
        items = engine_inputs(setup.parts, data)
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
    parser.add_argument("--passes", type=int, default=5,
                        help="passes over the distinct instruments in a round of the core, curves and threads parts")
    parser.add_argument("--million-rounds", type=int, default=3)
    parser.add_argument("--command-rounds", type=int, default=3)
    parser.add_argument("--memory-positions", type=int, nargs="*", default=[1_000_000, 10_000_000])
    parser.add_argument("--skip", nargs="*", default=[], choices=list(PARTS))
    parser.add_argument("--only", nargs="*", default=[], choices=list(PARTS))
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
    setup = market_both_ways(MARKET, args.positions)
    print(f"Book of {args.positions:,} positions ({len(setup.book.instruments):,} distinct instruments, "
          f"{len(setup.parts)} partitions) made and checked in {time.perf_counter() - started:.0f} s; curves built "
          f"with key rates ({setup.keyed.discount_factors.shape[0]} curves, {len(setup.keyed.days)} pillar dates) in "
          f"{setup.seconds_curves['with key rates']:.2f} s, without in "
          f"{setup.seconds_curves['without key rates']:.2f} s")
    with tempfile.TemporaryDirectory() as folder:
        for name in chosen:
            print(f"[{name}] load average at its start: {load()}")
            sys.stdout.flush()
            PARTS[name](setup, args, pathlib.Path(folder))
            print(f"[{name}] load average at its end: {load()}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
