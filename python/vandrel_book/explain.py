"""Yesterday's P&L explained, position by position.

The same book against the market at an earlier date (0) and a later one (1), each position's P&L
split into what made it.

Per position, money at its face (each figure per unit of face from the batch engine, times the
face)::

    total     = V1 + C - V0
    carry     = P1(y0) + C - V0            coupon income and pull to par at the earlier yield
    roll-down = A - P1(y0)                 the earlier curve aged to the later date
    curve     = parallel + by key tenor    the later curve against the aged one
    spread    = V1 - B                     the change of the z-spread
    residual  = total - carry - roll-down - curve - spread

V0 and V1 are the dirty prices at the two dates (the market value), C what the position was paid
between its two settlement dates (its coupons, and its redemption if it matured), P1(y0) the dirty
price at the later date of the earlier yield (by the instrument's own convention). The rest value
the instrument's later flows with its earlier z-spread held: A over the earlier zero curve aged to
the later date (each continuously compounded zero rate kept at the same time from the market
date), B over the later zero curve. The aged curve moves onto the later one by m(t), the change of
the zero rate at t years: at each key tenor T_k (:data:`~vandrel_book.key_rates.KEY_RATE_TENORS`
by default) by d_k, by their mean d on average. The parallel part revalues the flows over the aged
curve moved by d everywhere; the part of tenor T_k over it moved by d and by the share w_k(t) of
the rest of the move, m(t) - d, that the tenor's triangle takes (1 at T_k, 0 at the tenors either
side, flat beyond the first and the last, as a key rate's weights; they add up to 1 at every t):
each revaluation less the one moved by d. The parts of the tenors add up to the move beyond d,
one at a time; the residual is what they do not add up to together, the moves' effects on each
other: of second order in them, small where the moves are small.

A position on a market instrument the later market no longer has is *matured* when its instrument
settles on or after its maturity at the later date (its total is what it was paid less V0, all of
it carry), and *gone* otherwise; a position only the later market has is *new*; one that cannot be
valued at either date has *failed*, the reason in ``error``. Only explained and matured positions
are in the totals.
"""

from __future__ import annotations

import dataclasses
import datetime as dt
from collections.abc import Sequence

import numpy as np
import pandas as pd

from vandrel import core

from . import _engine
from .groups import column_problems, grouped
from .instruments import instrument_columns
from .key_rates import KEY_RATE_TENORS, key_rate_tenors, tenor_years
from .market import SPOT_DAY_COUNT, build_curves, context_with, error_text, market_data, years_needed
from .schema import Book, InputError, Market, TableSource, load_snapshots
from .valuation import available_cores, book_columns, calendar_rules

_EPOCH = dt.date(1970, 1, 1)
EXPLAINED = "explained"
MATURED = "matured"
GONE = "gone"
NEW = "new"
FAILED = "failed"
# What a position was worth at each date and its face stay in the table whatever its status.
MARKED = ("face_money", "value0_money", "value1_money")


def tenor_column(tenor: str) -> str:
    """The column of the curve's part at a key tenor: ``curve_2Y_money``."""
    return f"curve_{tenor}_money"


@dataclasses.dataclass(frozen=True)
class ExplainResult:
    """The P&L of a book between two market snapshots, explained.

    Made by :func:`explain_book`.

    Parameters
    ----------
    table : pandas.DataFrame
        A row per position of the book, in book order: ``position_id``, ``instrument_id``, ``status``
        (explained, matured, gone, new or failed), ``face_money``, ``value0_money`` and ``value1_money``
        (market values at the two dates), ``received_money`` (paid between them),
        ``total_pnl_money``, the parts (``carry_money``, ``roll_down_money``, ``curve_parallel_money``,
        ``curve_<tenor>_money`` per key tenor, ``spread_money``, ``residual_money``), ``yield0_dec``,
        ``yield1_dec``, ``z_spread0_bp``, ``z_spread1_bp``, ``error``, then the book's own columns.
    totals : pandas.DataFrame
        The sums of the money columns over explained and matured positions, for the whole book and
        each group (:func:`~vandrel_book.groups.grouped`), with the count of ``positions`` summed
        and of those by status.
    market_dates : tuple[datetime.date, datetime.date]
        The earlier and the later date.
    tenors : tuple[str, ...]
        The key tenors of the curve's parts.
    rate_moves_bp : pandas.Series
        The change of the zero rate at each key tenor from the aged earlier curve to the later one,
        bp, indexed by tenor.
    group_by : tuple[str, ...]
        The columns the totals are grouped by.
    """

    table: pd.DataFrame
    totals: pd.DataFrame
    market_dates: tuple[dt.date, dt.date]
    tenors: tuple[str, ...]
    rate_moves_bp: pd.Series
    group_by: tuple[str, ...] = ()

    def __repr__(self) -> str:
        book = self.totals.iloc[0]
        return (f"ExplainResult({self.market_dates[0]} to {self.market_dates[1]}, {len(self.table):,} positions: "
                f"P&L {book['total_pnl_money']:,.2f}, residual {book['residual_money']:,.2f})")


def explain_book(markets: tuple[TableSource, TableSource], book: TableSource, market_dates: tuple[dt.date, dt.date],
                 *, tenors: Sequence[str] | None = None, group_by: Sequence[str] | None = None,
                 threads: int | None = None) -> ExplainResult:
    """Explain the P&L of a book from one market snapshot to a later one.

    Parameters
    ----------
    markets : tuple of two str, pathlib.Path or pandas.DataFrame
        The earlier and the later market (columns as :func:`~vandrel_book.run.run_book`'s).
    book : str, pathlib.Path or pandas.DataFrame
        The positions, held over both dates.
    market_dates : tuple[datetime.date, datetime.date]
        The two dates, the earlier first.
    tenors : Sequence[str], optional
        The key tenors of the curve's parts, increasing; by default KEY_RATE_TENORS.
    group_by : Sequence[str], optional
        The book's own columns (or ``kind``, ``instrument_id``) to total by, besides the whole book.
    threads : int, optional
        Native threads to value on; by default the cores this process may use.

    Returns
    -------
    ExplainResult
        Each position's P&L and its parts, and the totals.

    Raises
    ------
    ValueError
        For dates that are not in order, tenors that are not tenors or do not increase, and fewer
        than 1 thread.
    InputError
        Listing every problem of the three tables (see :func:`~vandrel_book.schema.load_snapshots`).
    CurveError
        When the zero curve of either market cannot be built.

    Examples
    --------
    The example book a week later, every rate quoted 10 bp higher (the prices of the bonds quoted by
    price unchanged, the ten-year note of P1 and P3 among them):

    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> later = vb.example_market()
    >>> rates = later["quote_type"].eq("RATE")
    >>> later.loc[rates, "quote"] = later.loc[rates, "quote"].astype(float) + 0.0010
    >>> result = vb.explain_book((MARKET, later), BOOK, (dt.date(2024, 3, 28), dt.date(2024, 4, 4)))
    >>> result
    ExplainResult(2024-03-28 to 2024-04-04, 3 positions: P&L 796.09, residual 3.00)
    >>> parts = ["total_pnl_money", "carry_money", "roll_down_money", "curve_parallel_money", "residual_money"]
    >>> print(result.table.set_index("position_id")[parts].round(2).to_string())  # doctest: +NORMALIZE_WHITESPACE
                 total_pnl_money  carry_money  roll_down_money  curve_parallel_money  residual_money
    position_id
    P1                    439.56       451.79           342.02              -8191.01            3.67
    P2                    444.44      2789.85          2046.99              -2369.35            0.06
    P3                    -87.91       -90.36           -68.40               1638.20           -0.73

    The ten-year note's price held while the rates around it rose: its curve moved down around ten
    years, and the part of the 10Y tenor gives back most of the parallel part's loss.

    >>> round(float(result.table.loc[0, "curve_10Y_money"]), 2)
    7471.03
    """
    date0, date1 = market_dates
    if not date1 > date0:
        raise ValueError(f"the later market date comes after the earlier one: not {date0} to {date1}")
    tenors = KEY_RATE_TENORS if tenors is None else key_rate_tenors(tenors)
    if threads is not None and threads < 1:
        raise ValueError(f"a valuation runs on at least one thread, not {threads}")
    (market0, book0), (market1, book1) = _checked(markets, book, market_dates, group_by or ())
    pairs = _pairs(book0, book1)
    contexts = _contexts((market0, market1), (book0, book1), market_dates)
    datas, moves = _curves((market0, market1), contexts, tenors)
    units = _explain_units(pairs, book0, book1, datas, tenors, moves, available_cores() if threads is None else threads)
    table = _position_table(pairs, book0, book1, units, tenors)
    group_by = tuple(group_by or ())
    money = [name for name in table.columns if name.endswith("_money") and name != "face_money"]
    return ExplainResult(table, grouped(table, group_by, lambda rows: _totals(rows, money)), market_dates,
                         tenors, pd.Series(moves * 1e4, index=list(tenors), name="rate_move_bp"), group_by)


def _checked(markets: tuple[TableSource, TableSource], book: TableSource, market_dates: tuple[dt.date, dt.date],
             group_by: Sequence[str]) -> tuple[tuple[Market, Book], tuple[Market, Book]]:
    checked = load_snapshots(markets, book, market_dates)
    problems = column_problems(checked[0][1], group_by, None)
    if problems:
        raise InputError(problems)
    return checked


def _pairs(book0: Book, book1: Book) -> pd.DataFrame:
    """Every position of the book: its row, and the instrument it holds at each date (-1 where the
    market of that date lacks it)."""
    rows = sorted({*book0.positions.index, *book1.positions.index})
    pairs = pd.DataFrame(index=pd.Index(rows, name="row"))
    pairs["instrument0"] = book0.positions["instrument"].reindex(pairs.index).fillna(-1).astype(int)
    pairs["instrument1"] = book1.positions["instrument"].reindex(pairs.index).fillna(-1).astype(int)
    return pairs


def _contexts(markets: tuple[Market, Market], books: tuple[Book, Book], market_dates: tuple[dt.date, dt.date]
              ) -> tuple[core.EvaluationContext, core.EvaluationContext]:
    """A context at each date with the same calendars, over the years both dates need."""
    years = [years_needed(market, book, day) for market, book, day in zip(markets, books, market_dates)]
    names = {name for market, book in zip(markets, books)
             for name in (*market.instruments["calendar"], *book.instruments["calendar"])}
    first, last = min(first for first, _ in years), max(last for _, last in years)
    return tuple(context_with(names, first, last, day) for day in market_dates)


def _curves(markets: tuple[Market, Market], contexts: tuple[core.EvaluationContext, core.EvaluationContext],
            tenors: Sequence[str]) -> tuple[list, np.ndarray]:
    """Each date's market as arrays, and the change of the zero rate at each key tenor from the earlier
    curve aged to the later date to the later curve (decimal)."""
    built = [build_curves(market, ctx)[0] for market, ctx in zip(markets, contexts)]
    # Arrays first: a zero curve keeps every date it is asked for among its pillars.
    datas = [market_data(curves) for curves in built]
    days = [round(tenor_years(tenor) * 365) for tenor in tenors]

    def zero_rates(curves, ctx) -> np.ndarray:
        return np.array([curves.zero._get_spot_rate(ctx, ctx.market_date + dt.timedelta(days=offset), SPOT_DAY_COUNT)
                         for offset in days])

    moves = zero_rates(built[1], contexts[1]) - zero_rates(built[0], contexts[0])
    return datas, moves


def _moves(tenors: Sequence[str], moves: np.ndarray) -> tuple[list[float], np.ndarray, np.ndarray]:
    """The engine's moves of the aged curve, each ``constant(t) + weight(t) m(t)`` (m the move onto the
    later curve), given at the tenors: the mean move d everywhere; then for each tenor d and the
    triangle of that tenor's share of the rest, ``d + w_k(t) (m(t) - d)``."""
    mean = float(moves.mean())
    corners = np.eye(len(tenors))
    constants = np.vstack([np.full(len(tenors), mean), mean * (1 - corners)])
    weights = np.vstack([np.zeros(len(tenors)), corners])
    return [tenor_years(tenor) for tenor in tenors], constants, weights


def _explain_units(pairs: pd.DataFrame, book0: Book, book1: Book, datas: list, tenors: Sequence[str],
                   moves: np.ndarray, threads: int) -> pd.DataFrame:
    """The engine's figures per distinct pair of instruments held at the two dates (those held at the
    earlier one), indexed by the pair."""
    distinct = pairs[pairs["instrument0"] >= 0].drop_duplicates(["instrument0", "instrument1"])
    names = sorted({*datas[0].calendars, *datas[1].calendars})
    columns0, tenors0 = instrument_columns(book0.instruments.loc[distinct["instrument0"]], names)
    columns1, tenors1 = instrument_columns(_later_terms(distinct, book0, book1), names)
    knots, constants, weights = _moves(tenors, moves)
    data0, data1 = datas
    figures, moved, failures0, failures1 = _engine.explain_instruments(
        columns0, columns1, len(distinct), names, tenors0, tenors1, calendar_rules(data0),
        (data0.market_date - _EPOCH).days, (data1.market_date - _EPOCH).days, data0.days, data0.discount_factors[:1],
        data1.days, data1.discount_factors[:1], data0.interpolation, knots, constants, weights, threads)
    units = pd.DataFrame(figures, index=pd.MultiIndex.from_frame(distinct[["instrument0", "instrument1"]]))
    units["parallel_value"] = moved[:, 0]
    for k, tenor in enumerate(tenors):
        units[tenor] = moved[:, k + 1]
    units["failed0"] = False
    units.iloc[[row for row, _ in failures0], units.columns.get_loc("failed0")] = True
    units["error"] = _errors(len(distinct), failures0, failures1)
    return units


def _later_terms(distinct: pd.DataFrame, book0: Book, book1: Book) -> pd.DataFrame:
    """The terms of each pair's instrument at the later date: the later market's, or, where it lacks
    the instrument, the earlier ones (asked only whether it matured)."""
    absent = distinct["instrument1"].lt(0).to_numpy()
    later = book1.instruments.reindex(distinct["instrument1"]).reset_index(drop=True)
    earlier = book0.instruments.loc[distinct["instrument0"]].reset_index(drop=True)
    return later.mask(pd.Series(absent), earlier)


def _errors(rows: int, failures0: list, failures1: list) -> np.ndarray:
    errors = np.full(rows, None, dtype=object)
    for row, exc in failures0:
        errors[row] = f"at the earlier date: {error_text(exc)}"
    for row, exc in failures1:
        later = f"at the later date: {error_text(exc)}"
        errors[row] = later if errors[row] is None else f"{errors[row]}; {later}"
    return errors


def _position_table(pairs: pd.DataFrame, book0: Book, book1: Book, units: pd.DataFrame, tenors: Sequence[str]
                    ) -> pd.DataFrame:
    positions = book0.positions.combine_first(book1.positions).loc[pairs.index]
    found = units.reindex(pd.MultiIndex.from_frame(pairs[["instrument0", "instrument1"]]))
    face = positions["face"].to_numpy(dtype=float)

    def unit(name: str) -> np.ndarray:
        return found[name].to_numpy(dtype=float)

    value0, value1, received, carry = unit("dirty_price0"), unit("dirty_price1"), unit("received"), unit("carry_price")
    aged, parallel = unit("aged_value"), unit("parallel_value")
    status = _status(pairs, found)
    matured = status == MATURED
    total = np.where(matured, received - value0, value1 + received - value0)
    parts = {"carry_money": carry + received - value0, "roll_down_money": aged - carry,
             "curve_parallel_money": parallel - aged,
             **{tenor_column(tenor): unit(tenor) - parallel for tenor in tenors},
             "spread_money": value1 - unit("later_curve_value")}
    # A matured position's P&L is what it was paid for what it was worth: all carry.
    parts = {name: np.where(matured, total if name == "carry_money" else 0.0, part) for name, part in parts.items()}
    residual = total - sum(parts.values())
    table = pd.DataFrame({
        "position_id": positions["position_id"].to_numpy(), "instrument_id": positions["instrument_id"].to_numpy(),
        "status": status, "face_money": face,
        "value0_money": value0 * face, "value1_money": np.where(matured, 0.0, value1) * face,
        "received_money": received * face, "total_pnl_money": total * face,
        **{name: part * face for name, part in parts.items()}, "residual_money": residual * face,
        "yield0_dec": unit("yield0"), "yield1_dec": unit("yield1"),
        "z_spread0_bp": unit("z_spread0_bp"), "z_spread1_bp": unit("z_spread1_bp"),
        "error": found["error"].to_numpy(dtype=object),
    })
    explained = np.isin(status, [EXPLAINED, MATURED])
    pnl = [name for name in table.columns if name.endswith("_money") and name not in MARKED]
    table.loc[~explained, pnl] = np.nan
    own = book_columns(positions)
    table[own] = positions[own].to_numpy()
    return table


def _status(pairs: pd.DataFrame, found: pd.DataFrame) -> np.ndarray:
    status = np.full(len(pairs), EXPLAINED, dtype=object)
    failed0 = found["failed0"].fillna(False).to_numpy(dtype=bool)
    status[(found["matured"].to_numpy() == 1) & ~failed0] = MATURED
    status[pairs["instrument1"].lt(0).to_numpy() & (status != MATURED)] = GONE
    status[pairs["instrument0"].lt(0).to_numpy()] = NEW
    status[(status == EXPLAINED) & found["error"].notna().to_numpy()] = FAILED
    return status


def _totals(rows: pd.DataFrame, money: Sequence[str]) -> pd.DataFrame:
    kept = rows[rows["status"].isin([EXPLAINED, MATURED])]
    counts = rows["status"].value_counts()
    return pd.DataFrame({"positions": [len(rows)],
                         **{status: [int(counts.get(status, 0))] for status in (EXPLAINED, MATURED, GONE, NEW, FAILED)},
                         **{name: [float(kept[name].sum())] for name in money}})
