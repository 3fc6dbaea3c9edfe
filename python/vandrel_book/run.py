"""The book-risk job, from the inputs to the risk table.

Check the inputs, build the curves once, value each distinct instrument of the book once, in
partitions of instruments, in this process or on Dask distributed workers, join their figures to the
positions in book order and, with key rates, hedge the book."""

from __future__ import annotations

import contextlib
import dataclasses
import datetime as dt
import logging
import math
import time
import uuid
from collections.abc import Iterator, Sequence
from typing import TYPE_CHECKING

import pandas as pd

from vandrel import date as vd

from ._words import counted
from .key_rates import BY_INSTRUMENT, Hedge, default_hedge_instruments, hedge_book
from .market import (SPOT_DAY_COUNT, Curves, KeyRates, MarketData, NssFit, build_curves, evaluation_context,
                     key_rate_keys, make_instrument, market_data)
from .groups import column_problems, groups
from .progress import Progress
from .scenarios import ScenarioResult, Scenarios, ScenarioSource, load_scenarios, scenario_result
from .schema import Book, InputError, Market, Problem, TableSource, load_inputs
from .valuation import Partition, available_cores, book_table, scenario_units, unit_table, value_partition

if TYPE_CHECKING:
    from distributed import Client

PARTITION_SIZE = 5000
"""Distinct instruments a run values per partition at most, unless a size is asked for.

A partition is one task on a cluster; :func:`partitions` slices positions by the same number. The
figures do not depend on it: each instrument is valued from its terms and the market alone."""
PARTITIONS_PER_SLOT = 4
"""Partitions each task thread of a cluster gets by default.

So that every one has work and those that finish first take more (see
:func:`default_partition_size`)."""
CONNECT_TIMEOUT = 5.0
"""Seconds a run waits for a running Dask scheduler to answer and have a worker before it gives up."""


class ClusterError(RuntimeError):
    """The Dask cluster a book is valued on cannot be used or failed.

    Raised by :func:`run_book` with ``scheduler`` before any input is read when the scheduler did not
    answer within the time allowed, its address cannot be used or no worker joined it in that time;
    and on any cluster, a local one too, when Dask loses the scheduler or the workers during the
    valuation (a connection closed, the client closed, tasks cancelled with the workers that held
    the market, or tasks whose workers died). The message names the cluster and says why in one
    line; the error of Dask is the cause (``__cause__``). The valuation's own errors are not
    turned into it.
    """


@dataclasses.dataclass(frozen=True)
class RunInfo:
    """Where and how the book was valued, and how long each step took.

    In seconds: checking the inputs, building the curves, starting (and closing) or reaching the
    cluster, valuing.

    Parameters
    ----------
    where : str
        ``"this process"``, ``"a local cluster"`` or ``"the cluster at <address>"``.
    workers : int
        Worker processes (0 in this process).
    partitions : int
        Partitions of distinct instruments valued.
    partition_size : int
        Instruments per partition (the last may hold fewer): the size asked for, or the default for
        where the book was valued (:func:`default_partition_size`).
    positions : int
        Positions valued (with or without success).
    distinct_instruments : int
        Distinct instruments in the book, each valued once.
    seconds_inputs, seconds_curves, seconds_start, seconds_valuation : float
        Wall-clock seconds of each step (``seconds_start`` 0 in this process).
    """

    where: str
    workers: int
    partitions: int
    partition_size: int
    positions: int
    distinct_instruments: int
    seconds_inputs: float
    seconds_curves: float
    seconds_start: float
    seconds_valuation: float


@dataclasses.dataclass(frozen=True)
class BookResult:
    """The risk table of a run, with everything around it.

    The risk table (TABLE_COLUMNS, one row per position in book order, and the key-rate
    columns if asked for), the market's own instruments valued the same way at unit face
    (``market_table``, their ids as position ids), the curves sampled for plotting
    (``curve_points``), the settlement dates of the curve instruments, the NSS fit, the run, and
    with key rates the hedge of the book (or of the subset asked for).

    Made by :func:`run_book`. Shown in one line (``repr``: the date, where, the positions valued
    and failed, the totals) and in a notebook as a few lines and the first rows of the table.

    Parameters
    ----------
    table : pandas.DataFrame
        The risk table: :data:`~vandrel_book.valuation.TABLE_COLUMNS` (and the key-rate columns), one
        row per position in book order.
    market_table : pandas.DataFrame
        The same columns for the market's instruments as positions of face 1, ids as position ids.
    curve_points : pandas.DataFrame
        Both curves a month apart to the last maturity: ``date``, ``years`` (ACT/365F from the market
        date), ``zero_spot_dec`` and ``nss_spot_dec`` (continuous spot rates, decimal; NaN without an
        NSS fit).
    market_date : datetime.date
        The valuation date.
    settlement_dates : tuple[datetime.date, ...]
        The distinct settlement dates of the curve instruments, sorted.
    nss_fit : NssFit
        How the NSS fit went.
    run : RunInfo
        Where and how fast the book was valued.
    hedge : Hedge or None
        With key rates, the key-rate profile and hedge; None otherwise.
    scenarios : ScenarioResult or None
        With scenarios, every position's P&L in each and their totals; None otherwise.
    group_by : tuple[str, ...]
        The columns the positions are grouped by (none: the whole book only).
    group_hedges : tuple[tuple[tuple, Hedge], ...]
        With key rates and groups, each group's values and its own hedge, as ``hedge`` is the whole
        book's.
    """

    table: pd.DataFrame
    market_table: pd.DataFrame
    curve_points: pd.DataFrame
    market_date: dt.date
    settlement_dates: tuple[dt.date, ...]
    nss_fit: NssFit
    run: RunInfo
    hedge: Hedge | None = None
    scenarios: ScenarioResult | None = None
    group_by: tuple[str, ...] = ()
    group_hedges: tuple[tuple[tuple[object, ...], Hedge], ...] = ()

    # The report module, which draws these, imports this one.
    def __repr__(self) -> str:
        from .report import result_line

        return f"BookResult({result_line(self)})"

    def _repr_html_(self) -> str:
        from .report import result_html

        return result_html(self)


def partitions(book: Book, size: int = PARTITION_SIZE) -> list[Partition]:
    """Consecutive slices of the book, each with the instruments its positions hold.

    Parameters
    ----------
    book : Book
        The validated book.
    size : int, default PARTITION_SIZE
        Positions per partition (the last may hold fewer).

    Returns
    -------
    list[Partition]
        In book order; an empty book gives none.

    Raises
    ------
    ValueError
        ``"a partition holds at least one position, not <size>"`` for a size below 1.

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> market, checked = vb.load_inputs(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> [(len(part.positions), len(part.instruments)) for part in vb.partitions(checked, 2)]
    [(2, 2), (1, 1)]
    """
    if size < 1:
        raise ValueError(f"a partition holds at least one position, not {size}")
    # A copy keeps the columns of one type together, for the rows taken out for every partition.
    instruments = book.instruments.copy()
    slices = []
    for start in range(0, len(book.positions), size):
        positions = book.positions.iloc[start:start + size]
        held = pd.unique(positions["instrument"].to_numpy())
        slices.append(Partition(positions, instruments.loc[held]))
    return slices


def instrument_partitions(book: Book, size: int = PARTITION_SIZE) -> list[pd.DataFrame]:
    """Consecutive slices of the book's distinct instruments (:attr:`Book.instruments`).

    ``size`` each (the last may hold fewer); none for an empty book. Raises ValueError for a size
    below 1."""
    if size < 1:
        raise ValueError(f"a partition holds at least one instrument, not {size}")
    return [book.instruments.iloc[start:start + size] for start in range(0, len(book.instruments), size)]


def default_partition_size(instruments: int, slots: int | None) -> int:
    """Distinct instruments per partition when no size is asked for.

    :data:`PARTITION_SIZE` in this process (``slots`` None), and on a cluster of ``slots`` task
    threads also small enough that each gets :data:`PARTITIONS_PER_SLOT` partitions.

    Parameters
    ----------
    instruments : int
        Distinct instruments in the book.
    slots : int or None
        Task threads of all the cluster's workers; None in this process.

    Returns
    -------
    int
        At least 1, at most :data:`PARTITION_SIZE`.

    Examples
    --------
    >>> from vandrel_book.run import default_partition_size
    >>> default_partition_size(2000, None), default_partition_size(2000, 2), default_partition_size(10**6, 2)
    (5000, 250, 5000)
    """
    if slots is None:
        return PARTITION_SIZE
    return max(1, min(PARTITION_SIZE, math.ceil(instruments / (PARTITIONS_PER_SLOT * max(slots, 1)))))


def value_in_process(data: MarketData, parts: Sequence[pd.DataFrame], threads: int, progress: Progress
                     ) -> list[pd.DataFrame]:
    units = []
    with progress.counting(sum(len(part) for part in parts)) as advance:
        for part in parts:
            units.append(unit_table(part, data, threads))
            advance(len(part))
    return units


def _value_on_worker(data: MarketData, instruments: pd.DataFrame, threads: dict[str, int]) -> pd.DataFrame:
    """A task: the instruments valued on the threads this worker's share of its machine allows."""
    from distributed import get_worker

    return unit_table(instruments, data, threads.get(get_worker().address, 1))


def worker_threads(client: Client, threads: int | None) -> dict[str, int]:
    """Native threads per task on each worker.

    ``threads`` if given, otherwise the cores of the worker's machine shared out among the task
    threads of all the workers on that machine, so that no core is idle and none is asked to run
    two threads."""
    workers = client.scheduler_info()["workers"]
    if threads is not None:
        return dict.fromkeys(workers, threads)
    cores = client.run(available_cores)
    slots: dict[str, int] = {}
    for info in workers.values():
        slots[info["host"]] = slots.get(info["host"], 0) + info["nthreads"]
    return {address: max(1, cores.get(address, 1) // slots[info["host"]]) for address, info in workers.items()}


def value_on_cluster(client: Client, data: MarketData, parts: Sequence[pd.DataFrame], threads: int | None,
                     progress: Progress) -> list[pd.DataFrame]:
    """Ship the market once to every worker, value the partitions there, gather them in order."""
    # Imported here, as in value_partitions: a run in this process does without Dask.
    from distributed import as_completed

    shipped = client.scatter(data, broadcast=True, hash=False)
    per_worker = worker_threads(client, threads)
    run = uuid.uuid4().hex
    futures = [client.submit(_value_on_worker, shipped, part, per_worker, key=f"vandrel-book-{run}-{index}",
                             retries=1)
               for index, part in enumerate(parts)]
    sizes = {future.key: len(part) for future, part in zip(futures, parts)}
    with progress.counting(sum(sizes.values())) as advance:
        for future in as_completed(futures):
            advance(sizes[future.key])
    return list(client.gather(futures))


@contextlib.contextmanager
def connected(scheduler: str, timeout: float) -> Iterator[Client]:
    """A client of the running Dask cluster at ``scheduler`` with at least one worker.

    Raises ClusterError when its scheduler does not answer within ``timeout`` seconds, the address
    cannot be used, or no worker has joined it by the end of those seconds."""
    from distributed import Client

    deadline = time.monotonic() + timeout
    try:
        client = Client(scheduler, timeout=timeout)
    except (OSError, ValueError) as exc:
        raise ClusterError(f"the Dask scheduler at {scheduler} cannot be reached: {exc}") from exc
    with client:
        try:
            # Dask waits without end for a timeout of 0.
            client.wait_for_workers(1, timeout=max(deadline - time.monotonic(), 1e-3))
        except TimeoutError as exc:
            raise ClusterError(f"the Dask cluster at {scheduler} has no worker: none joined its scheduler "
                               f"within {timeout:g} s") from exc
        except OSError as exc:  # the scheduler gone meanwhile
            raise ClusterError(f"the Dask scheduler at {scheduler} cannot be reached: {_one_line(exc)}") from exc
        yield client


def _one_line(exc: BaseException) -> str:
    return " ".join(str(exc).split())


@contextlib.contextmanager
def cluster_failures(client: Client, where: str) -> Iterator[None]:
    """Turn Dask's errors that mean the cluster failed into ClusterError; let others through.

    Those are a closed connection, a time-out (no worker to take the market), a task cancelled (its
    scheduler lost, or the workers that held the market), a task whose workers died, and any error
    once the client has closed, which it does when it cannot reach its scheduler again. The errors
    the valuation raises on a worker come back as they are."""
    from distributed.client import ClosedClientError, FutureCancelledError
    from distributed.comm import CommClosedError
    from distributed.scheduler import KilledWorker

    try:
        yield
    except FutureCancelledError as exc:
        raise ClusterError(f"the valuation on {where} failed, its scheduler or workers lost: tasks cancelled "
                           f"({exc.reason})") from exc
    except (CommClosedError, TimeoutError, ClosedClientError, KilledWorker) as exc:
        raise ClusterError(f"the valuation on {where} failed, its scheduler or workers lost: "
                           f"{type(exc).__name__}: {_one_line(exc)}") from exc
    except Exception as exc:
        if client.status not in ("closing", "closed"):
            raise
        raise ClusterError(f"the valuation on {where} failed: the client lost its scheduler, could not reach it "
                           "again and closed") from exc


@contextlib.contextmanager
def local_cluster(workers: int) -> Iterator[Client]:
    """A client of a Dask cluster of ``workers`` processes on this machine, closed with the block."""
    from distributed import Client, LocalCluster

    # One task at a time per worker process, each on its share of the cores. Everything listens on
    # the loopback only, on ports the system picks: no dashboard, and the web server the scheduler
    # always runs takes no fixed port (by default 8787, which a second run would find taken).
    with (LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                       dashboard_address=None, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                       silence_logs=logging.ERROR) as cluster,
          Client(cluster) as client):
        yield client


def value_partitions(data: MarketData, book: Book, partition_size: int | None = None, workers: int = 0,
                     client: Client | None = None, progress: Progress | None = None, threads: int | None = None
                     ) -> tuple[list[pd.DataFrame], RunInfo]:
    """The per-unit figures of the book's distinct instruments, and where and how they were valued.

    By partition in order; the times of the inputs and curves are left at 0. On the cluster of
    ``client`` if given, else on a local cluster of ``workers`` processes started for it if any, else
    in this process. ``partition_size``: by default :func:`default_partition_size` for where they are
    valued; ``threads``: native threads per valuing process, by default its share of the cores."""
    progress = progress or Progress(False)
    started = time.perf_counter()
    if client is None and not workers:
        size = default_partition_size(len(book.instruments), None) if partition_size is None else partition_size
        parts = instrument_partitions(book, size)
        units = value_in_process(data, parts, available_cores() if threads is None else threads, progress)
        return units, _run_info("this process", 0, book, parts, size, 0.0, time.perf_counter() - started)
    with contextlib.ExitStack() as stack:
        if client is None:
            with progress.step(f"Starting a local cluster of {counted(workers, 'worker process', 'worker processes')}"):
                client = stack.enter_context(local_cluster(workers))
            where = "a local cluster"
        else:
            where = f"the cluster at {client.scheduler.address}"
        ready = time.perf_counter()
        with cluster_failures(client, where):
            slots = client.nthreads()
            size = (default_partition_size(len(book.instruments), sum(slots.values())) if partition_size is None
                    else partition_size)
            parts = instrument_partitions(book, size)
            units = value_on_cluster(client, data, parts, threads, progress)
        valued = time.perf_counter()
    closed = time.perf_counter()
    return units, _run_info(where, len(slots), book, parts, size, ready - started + closed - valued, valued - ready)


def _run_info(where: str, workers: int, book: Book, parts: Sequence[pd.DataFrame], size: int, seconds_start: float,
              seconds_valuation: float) -> RunInfo:
    return RunInfo(where=where, workers=workers, partitions=len(parts), partition_size=size,
                   positions=len(book.positions), distinct_instruments=len(book.instruments), seconds_inputs=0.0,
                   seconds_curves=0.0, seconds_start=seconds_start, seconds_valuation=seconds_valuation)


def curve_points(curves: Curves, last: dt.date) -> pd.DataFrame:
    """Both curves' continuous spot rates (ACT/365F) a month apart, out to ``last``."""
    ctx = curves.ctx
    dates = [day.date() for day in pd.date_range(ctx.market_date + dt.timedelta(days=30), last, freq="MS")] + [last]
    points = pd.DataFrame({"date": dates})
    points["years"] = [vd.year_frac(ctx.market_date, day, SPOT_DAY_COUNT) for day in dates]
    points["zero_spot_dec"] = [curves.zero._get_spot_rate(ctx, day, SPOT_DAY_COUNT) for day in dates]
    points["nss_spot_dec"] = ([curves.nss._get_spot_rate(ctx, day, SPOT_DAY_COUNT) for day in dates]
                              if curves.nss is not None else float("nan"))
    return points


def market_partition(market: Market) -> Partition:
    """The curve instruments as positions of unit face, keyed by their row."""
    ids = market.instruments["id"]
    return Partition(pd.DataFrame({"position_id": ids, "instrument_id": ids, "face": 1.0,
                                   "instrument": market.instruments.index}), market.instruments)


def run_book(market: TableSource, book: TableSource, market_date: dt.date, *, workers: int = 0,
             scheduler: str | None = None, partition_size: int | None = None, progress: bool = False,
             key_rates: bool | str = False, key_rate_tenors: Sequence[str] | None = None,
             hedge_subset: tuple[str, str] | None = None, hedge_instruments: Sequence[str] | None = None,
             threads: int | None = None, connect_timeout: float = CONNECT_TIMEOUT,
             scenarios: ScenarioSource | Sequence[ScenarioSource] | None = None,
             group_by: Sequence[str] | None = None) -> BookResult:
    """Value a book against a market snapshot.

    Checks both tables (:func:`load_inputs`), builds the curves once (:func:`build_curves`), values the
    book in partitions (:func:`value_partition`) in this process or on Dask workers, gathers one table
    in book order, values the market's own instruments the same way, samples the curves and, with key
    rates, hedges the book (:func:`hedge_book`). The table is the same, bit for bit, wherever it is
    valued.

    Parameters
    ----------
    market, book : str, pathlib.Path or pandas.DataFrame
        CSV or Parquet paths, or DataFrames (columns in the package documentation).
    market_date : datetime.date
        The valuation date.
    workers : int, default 0
        0 to value in this process, N to start a local cluster of N worker processes for the run.
    scheduler : str, optional
        The address of a running Dask cluster to value on instead (``"tcp://host:8786"``), reached
        before any input is read.
    partition_size : int, optional
        Distinct instruments per partition (one task on a cluster). By default
        :data:`PARTITION_SIZE` in this process, and on a cluster small enough that each of its task
        threads gets a few (:func:`default_partition_size`).
    progress : bool, default False
        Tell on standard error how the run goes: the start of a cluster and how long it took, and
        the valuation's progress, as a bar on a terminal and otherwise as a line every
        :data:`~vandrel_book.progress.LOG_INTERVAL` seconds with the instruments valued and the rate.
    key_rates : bool or str, default False
        True (or ``"tenors"``): add a key-rate DV01 column per fixed tenor (``key_rate_tenors``) and
        hedge the valued positions in ``hedge_instruments``; ``"instruments"``: a column per curve
        instrument instead, its rate alone moved, and the hedge in every curve instrument the
        positions are exposed to (see :mod:`~vandrel_book.key_rates`).
    key_rate_tenors : Sequence[str], optional
        The tenors of the key rates (``["2Y", "5Y", "10Y", "30Y"]``), increasing; by default
        :data:`~vandrel_book.key_rates.KEY_RATE_TENORS`. Needs ``key_rates`` at tenors.
    hedge_subset : tuple[str, str], optional
        ``(column, value)``: hedge only the valued positions whose table column (the book's own
        columns among them) reads ``value`` (compared as text); needs ``key_rates``.
    hedge_instruments : Sequence[str], optional
        The market ids of the curve instruments to hedge in, by least squares when fewer than the key
        rates; by default, with key rates at tenors, the market's bonds nearest 2, 5, 10 and 30 years
        (:func:`~vandrel_book.key_rates.default_hedge_instruments`). Needs ``key_rates``.
    threads : int, optional
        Native threads each valuing process values on, with the interpreter lock released. By
        default the cores this process may use when valuing here, and on a cluster each worker's
        share of the cores of its machine.
    connect_timeout : float, default CONNECT_TIMEOUT
        Seconds to wait for the ``scheduler`` to answer and have at least one worker.
    scenarios : str, pathlib.Path, pandas.DataFrame or a sequence of them, optional
        Moves of the zero curve to revalue every position over, its z-spread held: built-in ones by
        name (``"parallel_up_100bp"``, ``"steepener_2s10s"``, ...; ``"all"`` for every one) and files
        or tables of scenarios (see :mod:`~vandrel_book.scenarios`).
    group_by : Sequence[str], optional
        Columns of the book's own (or ``kind``, ``instrument_id``) to give the totals, DV01 by
        maturity, key rates, hedges and scenario P&L of each group of positions by, besides the
        whole book's (see :mod:`~vandrel_book.groups`).

    Returns
    -------
    BookResult
        The risk table and everything around it.

    Raises
    ------
    ValueError
        For key rates that are none of the above, tenors that do not increase or without key rates
        at tenors, a ``hedge_subset`` or ``hedge_instruments`` without key rates, a partition size
        below 1, and fewer than 1 thread.
    ClusterError
        When the ``scheduler`` does not answer, or has no worker, within ``connect_timeout`` seconds,
        before the inputs are read; and when a cluster, a local one too, loses its scheduler or its
        workers during the valuation.
    InputError
        Listing every problem of both tables and the scenarios, before anything is computed: a
        book's own column named like a column of the risk table, and a ``group_by`` or
        ``hedge_subset`` column the table will not have, among them.
    CurveError
        When the zero curve (or a key-rate rebuild of it) cannot be built.
    HedgeError
        When the curve instruments cannot hedge the book.

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> result.table[["position_id", "kind", "clean_price_unit", "yield_dec", "dv01_money"]].round(6)
      position_id  kind  clean_price_unit  yield_dec  dv01_money
    0          P1  bond          0.983984   0.041993  793.988415
    1          P2  bill          0.974536   0.053580  247.222222
    2          P3  bond          0.983984   0.041993 -158.797683
    >>> result.settlement_dates, result.run.where, result.run.distinct_instruments
    ((datetime.date(2024, 4, 1),), 'this process', 2)
    """
    keys = _key_rates(key_rates, key_rate_tenors)
    if (hedge_subset is not None or hedge_instruments is not None) and keys is False:
        raise ValueError("a hedge subset or hedge instruments need key rates")
    if threads is not None and threads < 1:
        raise ValueError(f"a valuation runs on at least one thread, not {threads}")
    if partition_size is not None and partition_size < 1:
        raise ValueError(f"a partition holds at least one instrument, not {partition_size}")
    report = Progress(progress)
    with contextlib.ExitStack() as stack:
        started = time.perf_counter()
        client = None
        if scheduler is not None:
            client = stack.enter_context(connected(scheduler, connect_timeout))
        connected_at = time.perf_counter()
        checked_market, checked_book, moves = _checked_inputs(market, book, market_date, scenarios, group_by,
                                                              hedge_subset)
        inputs_done = time.perf_counter()
        ctx = evaluation_context(checked_market, checked_book, market_date)
        curves, fit = build_curves(checked_market, ctx, keys, moves)
        data = market_data(curves)
        curves_done = time.perf_counter()
        units, valued = value_partitions(data, checked_book, partition_size, workers, client, report, threads)
    all_units = pd.concat(units) if units else unit_table(checked_book.instruments, data, 1)
    table = book_table(checked_book.positions, checked_book.instruments, all_units, data).reset_index(drop=True)
    group_by = tuple(group_by or ())
    scenario_pnl = None if moves is None else scenario_result(
        table, scenario_units(checked_book.positions, all_units), moves, group_by)
    run = dataclasses.replace(valued, seconds_inputs=inputs_done - connected_at, seconds_curves=curves_done - inputs_done,
                              seconds_start=valued.seconds_start + connected_at - started)
    market_part = market_partition(checked_market)
    settlements = sorted({make_instrument(terms)._get_settlement_date(ctx)
                          for terms in checked_market.instruments.to_dict("records")})
    market_table = value_partition(data, market_part, threads)
    hedge = None
    group_hedges: list[tuple[tuple[object, ...], Hedge]] = []
    if keys is not False:
        if hedge_instruments is None and keys != BY_INSTRUMENT:
            hedge_instruments = default_hedge_instruments(market_table, market_date)
        hedge = hedge_book(table, market_table, hedge_subset, hedge_instruments)
        group_hedges = [(key, _group_hedge(rows, market_table, group_by, key, hedge_instruments))
                        for key, rows in groups(table, group_by)]
    return BookResult(table=table, market_table=market_table,
                      curve_points=curve_points(curves, checked_market.instruments["maturity_date"].max().date()),
                      market_date=market_date, settlement_dates=tuple(settlements), nss_fit=fit, run=run,
                      hedge=hedge, scenarios=scenario_pnl, group_by=group_by, group_hedges=tuple(group_hedges))


def group_label(group_by: Sequence[str], key: Sequence[object]) -> str:
    """A group in words: ``"desk=rates, portfolio=P1"``."""
    return ", ".join(f"{name}={value}" for name, value in zip(group_by, key))


def _group_hedge(rows: pd.DataFrame, market_table: pd.DataFrame, group_by: Sequence[str], key: Sequence[object],
                 instruments: Sequence[str] | None) -> Hedge:
    hedge = hedge_book(rows, market_table, None, instruments)
    return dataclasses.replace(hedge, selection=f"the positions with {group_label(group_by, key)}")


def _checked_inputs(market: TableSource, book: TableSource, market_date: dt.date,
                    scenarios: ScenarioSource | Sequence[ScenarioSource] | None, group_by: Sequence[str] | None,
                    hedge_subset: tuple[str, str] | None) -> tuple[Market, Book, Scenarios | None]:
    """The checked tables and scenarios; every problem of any of them in one InputError, those of the
    book's own columns and of the columns asked to group or hedge by among them."""
    problems: list[Problem] = []
    checked: tuple[Market, Book] | None = None
    moves = None
    try:
        checked = load_inputs(market, book, market_date)
    except InputError as exc:
        problems += exc.problems
    if scenarios is not None:
        try:
            moves = load_scenarios(scenarios)
        except InputError as exc:
            problems += exc.problems
    if checked is not None:
        problems += column_problems(checked[1], group_by or (), hedge_subset)
    if problems or checked is None:
        raise InputError(problems)
    return *checked, moves


def _key_rates(key_rates: bool | str, tenors: Sequence[str] | None) -> KeyRates:
    """What build_curves is asked for: the key rates of ``run_book``'s options, checked."""
    if tenors is None:
        if key_rates is not False:
            key_rate_keys(key_rates)
        return key_rates
    if key_rates not in (True, "tenors"):
        raise ValueError(f"key-rate tenors need key rates at tenors (key_rates=True), not {key_rates!r}")
    key_rate_keys(tenors)
    return tuple(tenors)
