"""The book-risk job: check the inputs, build the curves once, value the book in partitions, in this
process or on Dask distributed workers, gather one table in book order and, with key rates, hedge
the book."""

from __future__ import annotations

import dataclasses
import datetime as dt
import logging
import time
import uuid
from collections.abc import Sequence
from typing import TYPE_CHECKING

import pandas as pd
from tqdm import tqdm

from vandrel import date as vd

from .key_rates import Hedge, hedge_book, money_columns
from .market import (SPOT_DAY_COUNT, Curves, MarketData, NssFit, build_curves, evaluation_context, make_instrument,
                     market_data)
from .schema import Book, Market, TableSource, load_inputs
from .valuation import TABLE_COLUMNS, Partition, available_cores, table_columns, value_partition

if TYPE_CHECKING:
    from distributed import Client

PARTITION_SIZE = 5000
"""Positions per partition. The figures do not depend on it: each instrument is valued from its
terms and the market alone."""


@dataclasses.dataclass(frozen=True)
class RunInfo:
    """Where and how the book was valued, and how long each step took (seconds): checking the
    inputs, building the curves, starting (and closing) or reaching the cluster, valuing.

    Parameters
    ----------
    where : str
        ``"this process"``, ``"a local cluster"`` or ``"the cluster at <address>"``.
    workers : int
        Worker processes (0 in this process).
    partitions : int
        Partitions valued.
    partition_size : int
        Positions per partition asked for.
    positions : int
        Positions valued (with or without success).
    distinct_instruments : int
        Distinct instruments in the book.
    instrument_valuations : int
        Instrument valuations made: an instrument held in several partitions is valued in each.
    seconds_inputs, seconds_curves, seconds_start, seconds_valuation : float
        Wall-clock seconds of each step (``seconds_start`` 0 in this process).
    """

    where: str
    workers: int
    partitions: int
    partition_size: int
    positions: int
    distinct_instruments: int
    instrument_valuations: int
    seconds_inputs: float
    seconds_curves: float
    seconds_start: float
    seconds_valuation: float


@dataclasses.dataclass(frozen=True)
class BookResult:
    """The risk table (TABLE_COLUMNS, one row per position in book order, and the key-rate
    columns if asked for), the market's own instruments valued the same way at unit face
    (``market_table``, their ids as position ids), the curves sampled for plotting
    (``curve_points``), the settlement dates of the curve instruments, the NSS fit, the run, and
    with key rates the hedge of the book (or of the subset asked for).

    Made by :func:`run_book`.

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
    """

    table: pd.DataFrame
    market_table: pd.DataFrame
    curve_points: pd.DataFrame
    market_date: dt.date
    settlement_dates: tuple[dt.date, ...]
    nss_fit: NssFit
    run: RunInfo
    hedge: Hedge | None = None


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
    >>> import vandrel_book as vb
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


def _progress_bar(total: int, enabled: bool) -> tqdm:
    return tqdm(total=total, unit="pos", unit_scale=True, desc="valuing", disable=not enabled, leave=False)


def value_in_process(data: MarketData, parts: Sequence[Partition], threads: int, progress: bool = False
                     ) -> list[pd.DataFrame]:
    tables = []
    with _progress_bar(sum(len(part.positions) for part in parts), progress) as bar:
        for part in parts:
            tables.append(value_partition(data, part, threads))
            bar.update(len(part.positions))
    return tables


def _value_on_worker(data: MarketData, partition: Partition, threads: dict[str, int]) -> pd.DataFrame:
    """A task: the partition valued on the threads this worker's share of its machine allows."""
    from distributed import get_worker

    return value_partition(data, partition, threads.get(get_worker().address, 1))


def worker_threads(client: Client, threads: int | None) -> dict[str, int]:
    """Native threads per task on each worker: ``threads`` if given, otherwise the cores of the
    worker's machine shared out among the task threads of all the workers on that machine, so
    that no core is idle and none is asked to run two threads."""
    workers = client.scheduler_info()["workers"]
    if threads is not None:
        return dict.fromkeys(workers, threads)
    cores = client.run(available_cores)
    slots: dict[str, int] = {}
    for info in workers.values():
        slots[info["host"]] = slots.get(info["host"], 0) + info["nthreads"]
    return {address: max(1, cores.get(address, 1) // slots[info["host"]]) for address, info in workers.items()}


def value_on_cluster(client: Client, data: MarketData, parts: Sequence[Partition], threads: int | None,
                     progress: bool = False) -> list[pd.DataFrame]:
    """Ship the market once to every worker, value the partitions there, gather them in order."""
    # Imported here, as in value_partitions: a run in this process does without Dask.
    from distributed import as_completed

    shipped = client.scatter(data, broadcast=True, hash=False)
    per_worker = worker_threads(client, threads)
    run = uuid.uuid4().hex
    futures = [client.submit(_value_on_worker, shipped, part, per_worker, key=f"vandrel-book-{run}-{index}",
                             retries=1)
               for index, part in enumerate(parts)]
    sizes = {future.key: len(part.positions) for future, part in zip(futures, parts)}
    with _progress_bar(sum(sizes.values()), progress) as bar:
        for future in as_completed(futures):
            bar.update(sizes[future.key])
    return list(client.gather(futures))


def value_partitions(data: MarketData, parts: Sequence[Partition], workers: int = 0, scheduler: str | None = None,
                     progress: bool = False, threads: int | None = None) -> tuple[list[pd.DataFrame], RunInfo]:
    """The partitions' tables in order, and where and how fast they were valued (the counts and
    times of the inputs and curves left at 0). ``threads``: native threads per valuing process, by
    default its share of the cores."""
    started = time.perf_counter()
    if scheduler is None and not workers:
        tables = value_in_process(data, parts, available_cores() if threads is None else threads, progress)
        return tables, _run_info("this process", 0, parts, 0.0, time.perf_counter() - started)
    from distributed import Client, LocalCluster

    if scheduler is not None:
        with Client(scheduler) as client:
            ready = time.perf_counter()
            tables = value_on_cluster(client, data, parts, threads, progress)
            valued = time.perf_counter()
            where, workers = f"the cluster at {scheduler}", len(client.scheduler_info()["workers"])
    else:
        # One task at a time per worker process, each on its share of the cores.
        with (LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                           silence_logs=logging.ERROR) as cluster,
              Client(cluster) as client):
            ready = time.perf_counter()
            tables = value_on_cluster(client, data, parts, threads, progress)
            valued = time.perf_counter()
            where = "a local cluster"
    closed = time.perf_counter()
    return tables, _run_info(where, workers, parts, ready - started + closed - valued, valued - ready)


def _run_info(where: str, workers: int, parts: Sequence[Partition], seconds_start: float,
              seconds_valuation: float) -> RunInfo:
    return RunInfo(where=where, workers=workers, partitions=len(parts),
                   partition_size=max((len(part.positions) for part in parts), default=0),
                   positions=sum(len(part.positions) for part in parts), distinct_instruments=0,
                   instrument_valuations=sum(part.positions["instrument"].nunique() for part in parts),
                   seconds_inputs=0.0, seconds_curves=0.0, seconds_start=seconds_start,
                   seconds_valuation=seconds_valuation)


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
             scheduler: str | None = None, partition_size: int = PARTITION_SIZE, progress: bool = False,
             key_rates: bool = False, hedge_subset: tuple[str, str] | None = None, threads: int | None = None
             ) -> BookResult:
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
        The address of an existing Dask cluster to value on instead.
    partition_size : int, default PARTITION_SIZE
        Positions per partition.
    progress : bool, default False
        Show a progress bar (on standard error).
    key_rates : bool, default False
        Add a key-rate DV01 column per curve instrument and hedge the valued positions in the curve
        instruments.
    hedge_subset : tuple[str, str], optional
        ``(column, value)``: hedge only the valued positions whose table column reads ``value``
        (compared as text); needs ``key_rates``.
    threads : int, optional
        Native threads each valuing process values on, with the interpreter lock released. By
        default the cores this process may use when valuing here, and on a cluster each worker's
        share of the cores of its machine.

    Returns
    -------
    BookResult
        The risk table and everything around it.

    Raises
    ------
    ValueError
        For a ``hedge_subset`` without key rates or of no column of the table, a partition size
        below 1, and fewer than 1 thread.
    InputError
        Listing every problem of both tables, before anything is computed.
    CurveError
        When the zero curve (or a key-rate rebuild of it) cannot be built.
    HedgeError
        When the curve instruments cannot hedge the book.

    Examples
    --------
    >>> import vandrel_book as vb
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> result.table[["position_id", "kind", "clean_price_unit", "yield_dec", "dv01_money"]].round(6)
      position_id  kind  clean_price_unit  yield_dec  dv01_money
    0          P1  bond          0.983984   0.042000  793.869757
    1          P2  bill          0.974536   0.052402  247.222222
    2          P3  bond          0.983984   0.042000 -158.773951
    >>> result.settlement_dates, result.run.where, result.run.distinct_instruments
    ((datetime.date(2024, 4, 1),), 'this process', 2)
    """
    if hedge_subset is not None and not (key_rates and hedge_subset[0] in TABLE_COLUMNS):
        raise ValueError(f"a hedge subset needs key rates and one of the columns {', '.join(TABLE_COLUMNS)}")
    if threads is not None and threads < 1:
        raise ValueError(f"a valuation runs on at least one thread, not {threads}")
    started = time.perf_counter()
    checked_market, checked_book = load_inputs(market, book, market_date)
    parts = partitions(checked_book, partition_size)
    inputs_done = time.perf_counter()
    ctx = evaluation_context(checked_market, checked_book, market_date)
    curves, fit = build_curves(checked_market, ctx, key_rates)
    data = market_data(curves)
    curves_done = time.perf_counter()

    tables, valued = value_partitions(data, parts, workers, scheduler, progress, threads)
    key_rate_names = money_columns(data.key_rate_labels)
    table = pd.concat(tables, ignore_index=True) if tables else pd.DataFrame(columns=table_columns(key_rate_names))
    run = dataclasses.replace(valued, partition_size=partition_size,
                              distinct_instruments=len(checked_book.instruments),
                              seconds_inputs=inputs_done - started, seconds_curves=curves_done - inputs_done)
    market_part = market_partition(checked_market)
    settlements = sorted({make_instrument(terms)._get_settlement_date(ctx)
                          for terms in checked_market.instruments.to_dict("records")})
    market_table = value_partition(data, market_part, threads)
    return BookResult(table=table, market_table=market_table,
                      curve_points=curve_points(curves, checked_market.instruments["maturity_date"].max().date()),
                      market_date=market_date, settlement_dates=tuple(settlements), nss_fit=fit, run=run,
                      hedge=hedge_book(table, market_table, hedge_subset) if key_rates else None)
