"""What people look at: totals, a short summary, the table on disk and a picture.

Totals and DV01 by maturity bucket, the summary, the table written and a picture of the curves and
of each instrument's spread to the fitted curve; with key rates, the book's key-rate DV01 by key
rate and its hedge, printed and drawn."""

from __future__ import annotations

import datetime as dt
import html
import pathlib
import textwrap
from collections.abc import Sequence
from typing import BinaryIO

import numpy as np
import pandas as pd
from matplotlib.artist import Artist
from matplotlib.axes import Axes
from matplotlib.container import BarContainer
from matplotlib.figure import Figure
from matplotlib.ticker import FuncFormatter

from ._words import agreeing, counted, wrapped
from .explain import EXPLAINED, FAILED, GONE, MATURED, NEW, ExplainResult, tenor_column
from .groups import BOOK, GROUP, SCOPE, grouped
from .key_rates import SOLVER_NOISE, Hedge, key_rate_columns
from .outputs import OutputFiles, writing
from .run import BookResult, RunInfo

BUCKET_EDGES_YEARS = [0, 1, 2, 5, 10, 20, 30, np.inf]
BUCKET_LABELS = ["0-1Y", "1-2Y", "2-5Y", "5-10Y", "10-20Y", "20-30Y", "30Y+"]
TABLE_FORMATS = (".csv", ".parquet")


def years_to_maturity(table: pd.DataFrame, market_date: dt.date) -> pd.Series:
    return (pd.to_datetime(table["maturity_date"]) - pd.Timestamp(market_date)).dt.days / 365.25


def dv01_by_bucket(table: pd.DataFrame, market_date: dt.date) -> pd.DataFrame:
    """Positions, DV01 and yield DV01 (money) of a risk table's valued positions by maturity.

    Years to maturity are calendar days from the market date over 365.25; the buckets are
    ``0-1Y``, ``1-2Y``, ``2-5Y``, ``5-10Y``, ``10-20Y``, ``20-30Y`` and ``30Y+``, each including its lower
    edge. Positions with an ``error`` are left out.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table (:attr:`BookResult.table <vandrel_book.run.BookResult.table>`).
    market_date : datetime.date
        The valuation date.

    Returns
    -------
    pandas.DataFrame
        Indexed by bucket, every bucket present: ``positions`` (count), ``dv01_money`` and
        ``yield_dv01_money`` (sums, money).

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> print(vb.dv01_by_bucket(result.table, result.market_date).round(2).to_string(index_names=False))
            positions  dv01_money  yield_dv01_money
    0-1Y            1      247.22            231.56
    1-2Y            0        0.00              0.00
    2-5Y            0        0.00              0.00
    5-10Y           2      635.19            634.89
    10-20Y          0        0.00              0.00
    20-30Y          0        0.00              0.00
    30Y+            0        0.00              0.00
    """
    valued = table[table["error"].isna()]
    bucket = pd.cut(years_to_maturity(valued, market_date), BUCKET_EDGES_YEARS, right=False, labels=BUCKET_LABELS)
    grouped = valued.groupby(bucket, observed=False)
    return pd.DataFrame({"positions": grouped.size(), "dv01_money": grouped["dv01_money"].sum(),
                         "yield_dv01_money": grouped["yield_dv01_money"].sum()})


def totals(table: pd.DataFrame) -> dict[str, float]:
    """Market value, DV01 and yield DV01 (money) of a risk table's valued positions, and the counts.

    The counts are how many positions were and were not valued.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table.

    Returns
    -------
    dict[str, float]
        ``market_value_money``, ``dv01_money`` and ``yield_dv01_money`` (sums over the positions without
        ``error``, money), ``valued`` and ``failed`` (counts, as ``int``).

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> {name: round(value, 2) for name, value in vb.totals(result.table).items()}
    {'market_value_money': 5663912.01, 'dv01_money': 882.41, 'yield_dv01_money': 866.45, 'valued': 3, 'failed': 0}
    """
    valued = table["error"].isna()
    return {**{name: float(table.loc[valued, name].sum())
               for name in ("market_value_money", "dv01_money", "yield_dv01_money")},
            "valued": int(valued.sum()), "failed": int((~valued).sum())}


def group_totals(table: pd.DataFrame, group_by: Sequence[str]) -> pd.DataFrame:
    """:func:`totals` and the count of positions, for the whole book and each group
    (:func:`~vandrel_book.groups.grouped`)."""
    return grouped(table, group_by, lambda rows: pd.DataFrame([{"positions": len(rows), **totals(rows)}]))


def _failures(table: pd.DataFrame, shown: int = 3) -> list[str]:
    failed = table[table["error"].notna()]
    if failed.empty:
        return []
    lines = [f"Failed: {counted(len(failed), 'position')} could not be valued (error column), for these reasons:"]
    for error, group in failed.groupby("error", sort=False):
        instruments = ", ".join(group["instrument_id"].drop_duplicates().head(shown))
        held = group["instrument_id"].nunique()
        lines += wrapped(f"{counted(len(group), 'position')} on {counted(held, 'instrument')} "
                         f"({instruments}{', ...' if held > shown else ''}): {error}", first="  ")
    return lines


def _key_rate_lines(hedge: Hedge) -> list[str]:
    profile, held = hedge.profile, hedge.instruments
    how = "exactly" if hedge.exact else "by least squares"
    lines = [*wrapped(f"Key-rate DV01 of {hedge.selection} ({counted(hedge.positions, 'valued position')}) and its "
                      f"hedge in {counted(len(held), 'curve instrument')}, solved {how}:"),
             f"  {'key rate':>8} {'book KRD01':>18} {'hedge KRD01':>18} {'left':>14}"]
    lines += [f"  {label:>8} {row.book_krd_money:>18,.2f} {row.hedge_krd_money:>18,.2f} {row.hedged_krd_money:>14,.2f}"
              for label, row in zip(profile.index, profile.itertuples())]
    lines.append(f"  {'sum':>8} {profile['book_krd_money'].sum():>18,.2f} {profile['hedge_krd_money'].sum():>18,.2f} "
                 f"{hedge.residual_dv01_money:>14,.2f}")
    lines.append(f"  {'DV01':>8} {hedge.dv01_money:>18,.2f}")
    lines.append(f"  {'hedge instrument':<18} {'maturity':<10} {'face':>22}")
    lines += [f"  {name:<18} {pd.Timestamp(row.maturity_date):%Y-%m-%d} {row.hedge_face_money:>22,.2f}"
              for name, row in zip(held.index, held.itertuples())]
    left = profile["hedged_krd_money"].abs().max()
    if hedge.exact:
        lines += wrapped(f"Hedged: the largest key-rate DV01 of positions and hedge together is {left:.1e}, within "
                         f"the bound {hedge.tolerance:,.2f} ({SOLVER_NOISE:g} per unit of every face held, the "
                         "bootstrap's repricing tolerance)")
    else:
        lines += wrapped(f"Left: {len(held)} hedge instruments for {len(profile)} key rates leave key-rate DV01 of "
                         f"up to {left:,.2f} (at {profile['hedged_krd_money'].abs().idxmax()}), "
                         f"{hedge.residual_dv01_money:,.2f} in all")
    return lines


def _rebuilds(market: pd.DataFrame) -> str:
    rebuilt = 2 * len(key_rate_columns(market))
    return f" and {rebuilt} key-rate rebuilds (each key rate's shift of +-1 bp)" if rebuilt else ""


def summary(result: BookResult) -> str:
    """The result in a few lines for people.

    Curves, book, totals, DV01 by maturity, failures, with key rates the book's profile and hedge,
    and timing.

    What ``vandrel-risk`` prints. The last line gives the run's timings, which vary from run to run.

    Parameters
    ----------
    result : BookResult
        What :func:`run_book` returned.

    Returns
    -------
    str
        The lines, joined by newlines (no final newline).

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> print(vb.summary(result))  # doctest: +ELLIPSIS
    Book risk on Thu 2024-03-28 (curve instruments settle Mon 2024-04-01)
    ...
    Totals: market value 5,663,912.01, DV01 882.41, yield DV01 866.45 (3 positions valued, 0 failed)
    DV01 by years to maturity:                 zero curve          own yield
         0-1Y          1 position              247.22             231.56
    ...
    """
    lines = [*wrapped_lines(overview(result)),
        f"DV01 by years to maturity: {'zero curve':>26} {'own yield':>18}",
    ]
    buckets = dv01_by_bucket(result.table, result.market_date)
    lines += [f"  {row.Index:>7} {row.positions:>10,} {agreeing(row.positions, 'position'):<9} {row.dv01_money:>18,.2f}"
              f" {row.yield_dv01_money:>18,.2f}" for row in buckets.itertuples()]
    lines += _failures(result.table)
    if result.hedge is not None:
        lines += _key_rate_lines(result.hedge)
    lines += _group_lines(result)
    if result.scenarios is not None:
        lines += _scenario_lines(result.scenarios.totals)
    return "\n".join([*lines, *wrapped(run_line(result.run))])


def overview(result: BookResult) -> list[str]:
    """The run in a few sentences, a line each before they are wrapped.

    The date and settlement, the curves, the NSS fit, the book and its totals."""
    market = result.market_table
    run = result.run
    total = totals(result.table)
    settles = ", ".join(f"{day:%a %Y-%m-%d}" for day in result.settlement_dates)
    bills, bonds = market["kind"].eq("bill").sum(), market["kind"].eq("bond").sum()
    return [
        f"Book risk on {result.market_date:%a %Y-%m-%d} (curve instruments settle {settles})",
        f"Curves: zero curve bootstrapped from {counted(len(market), 'instrument')} "
        f"({counted(bills, 'bill')}, {counted(bonds, 'bond')}) out to "
        f"{pd.Timestamp(market['maturity_date'].max()):%Y-%m-%d}, with its +-1 bp shocked copies"
        f"{_rebuilds(market)}; largest z-spread of its own instruments {market['z_spread_bp'].abs().max():.2g} bp",
        result.nss_fit.describe(),
        f"Book: {counted(run.positions, 'position')} holding {counted(run.distinct_instruments, 'distinct instrument')}"
        f", each valued once ({counted(run.partitions, 'partition')} of up to "
        f"{counted(run.partition_size, 'instrument')})",
        f"Totals: market value {total['market_value_money']:,.2f}, DV01 {total['dv01_money']:,.2f}, yield DV01 "
        f"{total['yield_dv01_money']:,.2f} ({counted(total['valued'], 'position')} valued, {total['failed']:,} failed)",
    ]


def wrapped_lines(sentences: Sequence[str]) -> list[str]:
    """Each sentence wrapped to the summary's width."""
    return [line for sentence in sentences for line in wrapped(sentence)]


GROUPS_SHOWN = 20
"""Groups a summary lists at most; every one is in the tables."""


def _shown(frame: pd.DataFrame, what: str) -> tuple[pd.DataFrame, list[str]]:
    """The first GROUPS_SHOWN rows, and a line for the rest."""
    if len(frame) <= GROUPS_SHOWN:
        return frame, []
    return frame.head(GROUPS_SHOWN), [f"  ... and {counted(len(frame) - GROUPS_SHOWN, 'more group')} ({what})"]


def _label(row: pd.Series, group_by: Sequence[str]) -> str:
    text = ", ".join(str(row[name]) for name in group_by)
    return text if len(text) <= 28 else text[:27] + "~"


def _group_lines(result: BookResult) -> list[str]:
    if not result.group_by:
        return []
    by_group = group_totals(result.table, result.group_by)
    shown, rest = _shown(by_group[by_group[SCOPE].eq(GROUP)], "the totals table")
    group_by = result.group_by
    lines = [f"By {', '.join(group_by)}:", f"  {'':<28} {'market value':>20} {'DV01':>14} {'valued':>10} {'failed':>8}"]
    lines += [f"  {_label(row, group_by):<28} {row['market_value_money']:>20,.2f} {row['dv01_money']:>14,.2f} "
              f"{row['valued']:>10,} {row['failed']:>8,}" for _, row in shown.iterrows()]
    return lines + rest


def _scenario_lines(totals_table: pd.DataFrame) -> list[str]:
    book = totals_table[totals_table[SCOPE].eq(BOOK)]
    lines = ["Scenarios: the book revalued over each curve, z-spreads held, and the DV01 and convexity estimate:",
             f"  {'scenario':<28} {'P&L':>20} {'estimate':>20} {'difference':>16}"]
    return lines + [f"  {row.scenario:<28.28} {row.pnl_money:>20,.2f} {row.estimate_money:>20,.2f} "
                    f"{row.difference_money:>16,.2f}" for row in book.itertuples()]


def explain_summary(result: ExplainResult) -> str:
    """The explanation of the book's P&L in a few lines for people.

    The dates, the positions by status, the book's P&L and its parts, the zero rates' moves at the
    key tenors and, with groups, each group's P&L.

    What ``vandrel-risk explain`` prints.

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.explain_book((MARKET, MARKET), BOOK, (dt.date(2024, 3, 28), dt.date(2024, 4, 4)))

    The same quotes a week later: the curve of the later date is not the earlier one aged, its rates
    at the key tenors moved by its instruments' week of ageing.

    >>> print(vb.explain_summary(result))  # doctest: +ELLIPSIS
    P&L from Thu 2024-03-28 to Thu 2024-04-04: 3 positions (3 explained, 0 matured, 0 gone, 0 new, 0 failed)
      total P&L                          3,212.76
      carry                              3,151.28
      roll-down                          2,320.61
      curve, parallel                   -2,674.02
      curve, 3M                           -106.65
    ...
      curve, 30Y                             0.00
      spread                                -0.00
      residual                               0.26
    Zero rates moved (bp): 3M 17.37, 6M 7.05, 1Y 1.71, 2Y 1.41, 3Y 0.99, 5Y 0.68, 7Y 0.48, 10Y 0.46, 20Y
      0.15, 30Y 0.01
    """
    book = result.totals.iloc[0]
    statuses = ", ".join(f"{int(book[status]):,} {status}" for status in (EXPLAINED, MATURED, GONE, NEW, FAILED))
    first, last = result.market_dates
    lines = [f"P&L from {first:%a %Y-%m-%d} to {last:%a %Y-%m-%d}: {counted(int(book['positions']), 'position')} "
             f"({statuses})"]
    parts = [("total P&L", "total_pnl_money"), ("carry", "carry_money"), ("roll-down", "roll_down_money"),
             ("curve, parallel", "curve_parallel_money"),
             *[(f"curve, {tenor}", tenor_column(tenor)) for tenor in result.tenors],
             ("spread", "spread_money"), ("residual", "residual_money")]
    lines += [f"  {label:<22} {book[name]:>20,.2f}" for label, name in parts]
    lines += wrapped("Zero rates moved (bp): " + ", ".join(f"{tenor} {move:.2f}"
                                                           for tenor, move in result.rate_moves_bp.items()))
    if result.group_by:
        grouped_rows = result.totals[result.totals[SCOPE].eq(GROUP)]
        shown, rest = _shown(grouped_rows, "the explain_totals table")
        lines += [f"By {', '.join(result.group_by)}:",
                  f"  {'':<28} {'P&L':>20} {'carry':>14} {'curve':>14} {'residual':>12}"]
        curve = ["curve_parallel_money", *[tenor_column(tenor) for tenor in result.tenors]]
        lines += [f"  {_label(row, result.group_by):<28} {row['total_pnl_money']:>20,.2f} {row['carry_money']:>14,.2f} "
                  f"{row[curve].sum():>14,.2f} {row['residual_money']:>12,.2f}" for _, row in shown.iterrows()]
        lines += rest
    return "\n".join(lines)


def run_line(run: RunInfo) -> str:
    seconds = run.seconds_inputs + run.seconds_curves + run.seconds_start + run.seconds_valuation
    rate = run.positions / run.seconds_valuation if run.seconds_valuation > 0 else float("nan")
    workers = f" of {counted(run.workers, 'worker process', 'worker processes')}" if run.workers else ""
    start = f", cluster start and stop {run.seconds_start:.1f} s" if run.workers else ""
    return (f"Run: valued in {run.where}{workers}; {seconds:.1f} s in all: inputs {run.seconds_inputs:.1f} s, "
            f"curves {run.seconds_curves:.1f} s{start}, valuation {run.seconds_valuation:.1f} s "
            f"({rate:,.0f} positions/s)")


def result_line(result: BookResult) -> str:
    """A result in one line, as ``repr`` of a :class:`~vandrel_book.run.BookResult` shows it.

    The market date, where it was valued, the positions valued and failed, and their totals."""
    total = totals(result.table)
    hedged = ", hedged" if result.hedge is not None else ""
    return (f"{result.market_date:%Y-%m-%d}, {counted(result.run.positions, 'position')} in {result.run.where}: "
            f"{total['valued']:,} valued, {total['failed']:,} failed; market value "
            f"{total['market_value_money']:,.2f}, DV01 {total['dv01_money']:,.2f}{hedged}")


def result_html(result: BookResult, rows: int = 5) -> str:
    """A result as a notebook shows it, in HTML.

    Where and when it was valued, its counts and totals, the hedge in a line, and the first
    ``rows`` rows of the table."""
    total = totals(result.table)
    lines = [f"<strong>Book risk on {result.market_date:%a %Y-%m-%d}</strong>, valued in "
             f"{html.escape(result.run.where)}",
             f"{counted(result.run.positions, 'position')} holding "
             f"{counted(result.run.distinct_instruments, 'distinct instrument')}: {total['valued']:,} valued, "
             f"{total['failed']:,} failed (<code>error</code>)",
             f"market value {total['market_value_money']:,.2f}, DV01 {total['dv01_money']:,.2f}"]
    if result.hedge is not None:
        lines.append(f"hedge of {html.escape(result.hedge.describe())}")
    more = len(result.table) - rows
    rest = f"<p>... and {counted(more, 'more row')}</p>" if more > 0 else ""
    return f"<div><p>{'<br>'.join(lines)}</p>{result.table.head(rows).to_html(index=False)}{rest}</div>"


def write_table(table: pd.DataFrame, path: str | pathlib.Path, *, files: OutputFiles | None = None) -> None:
    """Write a risk table as CSV or Parquet, by the file's suffix.

    Written without the index, whole or not at all: to a temporary file in the same directory,
    renamed over ``path`` (replacing a file there) once written; a failure leaves neither.

    Parameters
    ----------
    table : pandas.DataFrame
        The table to write, e.g. a risk table.
    path : str or pathlib.Path
        Ends in ``.csv`` or ``.parquet`` (in any case).
    files : OutputFiles, optional
        Outputs written together, ``path`` among them: the table goes to its temporary file, renamed
        with the others at their :meth:`~vandrel_book.outputs.OutputFiles.commit`.

    Raises
    ------
    ValueError
        ``"<path>: a table is written as .csv or .parquet"`` for another suffix.
    OSError
        When the file cannot be written.

    Examples
    --------
    >>> import datetime as dt
    >>> import pathlib
    >>> import tempfile
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> with tempfile.TemporaryDirectory() as folder:
    ...     vb.write_table(result.table, pathlib.Path(folder) / "risk.csv")
    ...     print(pd.read_csv(pathlib.Path(folder) / "risk.csv").shape)
    (3, 21)
    """
    suffix = pathlib.Path(path).suffix.lower()
    if suffix not in TABLE_FORMATS:
        raise ValueError(f"{path}: a table is written as {' or '.join(TABLE_FORMATS)}")
    with writing(path, files) as target:
        if suffix == ".csv":
            table.to_csv(target, index=False)
        else:
            table.to_parquet(target, index=False)


def _robust_range(values: pd.Series) -> tuple[float, float]:
    """An axis range that shows the bulk of the values, whatever a few far-off ones do."""
    values = values.dropna()
    if values.empty:
        return -1.0, 1.0
    low, high = values.quantile([0.005, 0.995])
    pad = max(0.1 * (high - low), 1.0)
    return float(low - pad), float(high + pad)


def plot_curves(result: BookResult, path: str | pathlib.Path | BinaryIO, *, files: OutputFiles | None = None
                ) -> None:
    """Draw the curves and the spreads (and, with key rates, the hedge) as a PNG.

    Above, the zero and NSS spot curves with the market's yields; below, each instrument's spread to
    the fitted curve (yield minus NSS model yield, bp), against years to maturity; with key rates,
    at the bottom, the book's key-rate DV01 by key rate, its hedge's and what is left.

    Parameters
    ----------
    result : BookResult
        What :func:`run_book` returned.
    path : str, pathlib.Path or binary file
        The image to write (PNG, 110 dpi), whole or not at all, as :func:`write_table` writes; an
        existing file is replaced. A file opened for writing in binary is written as it is.
    files : OutputFiles, optional
        Outputs written together, ``path`` among them, as for :func:`write_table`.

    Raises
    ------
    OSError
        When the file cannot be written.

    Examples
    --------
    >>> import datetime as dt
    >>> import pathlib
    >>> import tempfile
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> result = vb.run_book(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> with tempfile.TemporaryDirectory() as folder:
    ...     vb.plot_curves(result, pathlib.Path(folder) / "curves.png")
    ...     print(sorted(path.name for path in pathlib.Path(folder).iterdir()))
    ['curves.png']
    """
    panels = 2 if result.hedge is None else 3
    figure = Figure(figsize=(11, 4 * panels), layout="constrained")
    grid = figure.add_gridspec(panels, 1, height_ratios=[3, 2, 2.5][:panels])
    curves_axes = figure.add_subplot(grid[0])
    spread_axes = figure.add_subplot(grid[1], sharex=curves_axes)
    curves_axes.tick_params(labelbottom=False)
    points = result.curve_points
    curves_axes.plot(points["years"], 100 * points["zero_spot_dec"], color="tab:blue", label="zero curve spot rate")
    curves_axes.plot(points["years"], 100 * points["nss_spot_dec"], color="tab:orange", label="NSS fit spot rate")

    market = result.market_table.assign(years=years_to_maturity(result.market_table, result.market_date))
    book = result.table[result.table["error"].isna()].drop_duplicates(
        ["instrument_id", "maturity_date", "coupon_dec", "yield_dec"])
    book = book.assign(years=years_to_maturity(book, result.market_date))
    for kind, marker in (("bill", "^"), ("bond", "o")):
        of_kind = market[market["kind"].eq(kind)]
        curves_axes.scatter(of_kind["years"], 100 * of_kind["yield_dec"], marker=marker, color="black", zorder=3,
                            label=f"market {kind}s: yield")
    curves_axes.set_ylabel("rate (%)")
    curves_axes.set_title(f"Curves on {result.market_date:%Y-%m-%d}: continuous spot rates (ACT/365F) "
                          "and the market's yields")
    curves_axes.legend(loc="upper right")
    curves_axes.grid(alpha=0.3)

    spread_axes.axhline(0.0, color="gray", linewidth=0.8)
    low, high = _robust_range(pd.concat([book["nss_spread_bp"], market["nss_spread_bp"]]))
    outside = int(((book["nss_spread_bp"] < low) | (book["nss_spread_bp"] > high)).sum())
    spread_axes.scatter(book["years"], book["nss_spread_bp"].clip(low, high), s=6, color="tab:gray", alpha=0.4,
                        label=f"book instruments ({len(book):,}; {outside:,} beyond the axis, drawn at its edge)")
    spread_axes.scatter(market["years"], market["nss_spread_bp"], s=30, color="tab:red", zorder=3,
                        label="market instruments")
    spread_axes.set_ylim(low, high)
    spread_axes.set_xlabel("years to maturity")
    spread_axes.set_ylabel("yield - NSS yield (bp)\nabove 0: cheap, below: rich")
    spread_axes.set_title("Spread to the fitted NSS curve")
    spread_axes.legend(loc="upper right")
    spread_axes.grid(alpha=0.3)
    if result.hedge is not None:
        _draw_key_rates(figure.add_subplot(grid[2]), result.hedge)
    with writing(path, files) as target:
        figure.savefig(target, dpi=110, format="png")


def _draw_key_rates(axes: Axes, hedge: Hedge) -> None:
    """Bars by key rate: the book's key-rate DV01, the hedge's, and both together (what is left),
    marked so that their zeros show."""
    profile = hedge.profile
    at = np.arange(len(profile))
    before, after = profile["book_krd_money"], profile["hedged_krd_money"]
    left = (f"largest {after.abs().max():.1e}, bound {hedge.tolerance:,.1f}" if hedge.exact else
            f"largest {after.abs().max():,.0f}, DV01 left {hedge.residual_dv01_money:,.0f}")
    drawn: list[Artist | BarContainer] = [
        axes.bar(at - 0.27, before, width=0.27, color="tab:blue", label="before the hedge: the positions"),
        axes.bar(at, profile["hedge_krd_money"], width=0.27, color="tab:orange", label="the hedge")]
    axes.bar(at + 0.27, after, width=0.27, color="tab:green")
    drawn.append(axes.scatter(at + 0.27, after, marker="_", s=80, color="tab:green",
                              label=f"after the hedge: what is left ({left})"))
    axes.axhline(0.0, color="gray", linewidth=0.8)
    axes.set_xticks(at, profile.index, rotation=45, ha="right", rotation_mode="anchor")
    axes.yaxis.set_major_formatter(FuncFormatter(lambda value, _: f"{value:,.0f}"))
    axes.set_xlabel("key rate")
    axes.set_ylabel("key-rate DV01 (money per bp)")
    how = "exactly" if hedge.exact else "by least squares"
    instruments = ", ".join(hedge.instruments.index) if len(hedge.instruments) <= 5 else \
        counted(len(hedge.instruments), "curve instrument")
    axes.set_title(textwrap.fill(f"Key-rate DV01 of {hedge.selection} ({counted(hedge.positions, 'position')}), "
                                 f"hedged {how} in {instruments}", 110))
    axes.legend(handles=drawn, loc="upper left")
    axes.grid(alpha=0.3, axis="y")
