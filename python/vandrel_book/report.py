"""What people look at: totals and DV01 by maturity bucket, a short summary, the table on disk and a
picture of the curves and of each instrument's spread to the fitted curve."""

from __future__ import annotations

import datetime as dt
import pathlib

import numpy as np
import pandas as pd
from matplotlib.figure import Figure

from .run import BookResult

BUCKET_EDGES_YEARS = [0, 1, 2, 5, 10, 20, 30, np.inf]
BUCKET_LABELS = ["0-1Y", "1-2Y", "2-5Y", "5-10Y", "10-20Y", "20-30Y", "30Y+"]
TABLE_FORMATS = (".csv", ".parquet")


def years_to_maturity(table: pd.DataFrame, market_date: dt.date) -> pd.Series:
    return (pd.to_datetime(table["maturity_date"]) - pd.Timestamp(market_date)).dt.days / 365.25


def dv01_by_bucket(table: pd.DataFrame, market_date: dt.date) -> pd.DataFrame:
    """Positions and DV01 (money) of the valued positions of a risk table by years to maturity."""
    valued = table[table["error"].eq("")]
    bucket = pd.cut(years_to_maturity(valued, market_date), BUCKET_EDGES_YEARS, right=False, labels=BUCKET_LABELS)
    grouped = valued.groupby(bucket, observed=False)
    return pd.DataFrame({"positions": grouped.size(), "dv01_money": grouped["dv01_money"].sum()})


def totals(table: pd.DataFrame) -> dict[str, float]:
    """Market value and DV01 (money) of the valued positions of a risk table, and how many positions
    were and were not valued."""
    valued = table["error"].eq("")
    return {"market_value_money": float(table.loc[valued, "market_value_money"].sum()),
            "dv01_money": float(table.loc[valued, "dv01_money"].sum()),
            "valued": int(valued.sum()), "failed": int((~valued).sum())}


def _failures(table: pd.DataFrame, shown: int = 3) -> list[str]:
    failed = table[table["error"].ne("")]
    if failed.empty:
        return []
    lines = [f"Failed: {len(failed):,} positions could not be valued (error column), for these reasons:"]
    for error, group in failed.groupby("error", sort=False):
        instruments = ", ".join(group["instrument_id"].drop_duplicates().head(shown))
        lines.append(f"  {len(group):,} positions on {group['instrument_id'].nunique():,} instrument(s) ({instruments}"
                     f"{', ...' if group['instrument_id'].nunique() > shown else ''}): {error}")
    return lines


def summary(result: BookResult) -> str:
    """A few lines: curves, book, totals, DV01 by maturity, failures, timing."""
    market = result.market_table
    run = result.run
    total = totals(result.table)
    settles = ", ".join(f"{day:%a %Y-%m-%d}" for day in result.settlement_dates)
    lines = [
        f"Book risk on {result.market_date:%a %Y-%m-%d} (curve instruments settle {settles})",
        f"Curves: zero curve bootstrapped from {len(market)} instruments ({market['kind'].eq('bill').sum()} bills, "
        f"{market['kind'].eq('bond').sum()} bonds) out to {pd.Timestamp(market['maturity_date'].max()):%Y-%m-%d}, "
        "with its +-1 bp shocked copies; largest z-spread of its own instruments "
        f"{market['z_spread_bp'].abs().max():.2g} bp",
        result.nss_fit.describe(),
        f"Book: {run.positions:,} positions holding {run.distinct_instruments:,} distinct instruments "
        f"({run.instrument_valuations:,} instrument valuations in {run.partitions:,} partitions of up to "
        f"{run.partition_size:,} positions)",
        f"Totals: market value {total['market_value_money']:,.2f}, DV01 {total['dv01_money']:,.2f} "
        f"({total['valued']:,} positions valued, {total['failed']:,} failed)",
        "DV01 by years to maturity:",
    ]
    buckets = dv01_by_bucket(result.table, result.market_date)
    lines += [f"  {row.Index:>7} {row.positions:>10,} positions {row.dv01_money:>18,.2f}"
              for row in buckets.itertuples()]
    lines += _failures(result.table)
    seconds = run.seconds_inputs + run.seconds_curves + run.seconds_start + run.seconds_valuation
    rate = run.positions / run.seconds_valuation if run.seconds_valuation > 0 else float("nan")
    workers = f" of {run.workers} worker process{'es' if run.workers != 1 else ''}" if run.workers else ""
    start = f", cluster start and stop {run.seconds_start:.1f} s" if run.workers else ""
    lines.append(f"Run: valued in {run.where}{workers}; {seconds:.1f} s in all: inputs {run.seconds_inputs:.1f} s, "
                 f"curves {run.seconds_curves:.1f} s{start}, valuation {run.seconds_valuation:.1f} s "
                 f"({rate:,.0f} positions/s)")
    return "\n".join(lines)


def write_table(table: pd.DataFrame, path: str | pathlib.Path) -> None:
    """CSV or Parquet, by the file's suffix."""
    path = pathlib.Path(path)
    if path.suffix.lower() == ".csv":
        table.to_csv(path, index=False)
    elif path.suffix.lower() == ".parquet":
        table.to_parquet(path, index=False)
    else:
        raise ValueError(f"{path}: a table is written as {' or '.join(TABLE_FORMATS)}")


def _robust_range(values: pd.Series) -> tuple[float, float]:
    """An axis range that shows the bulk of the values, whatever a few far-off ones do."""
    values = values.dropna()
    if values.empty:
        return -1.0, 1.0
    low, high = values.quantile([0.005, 0.995])
    pad = max(0.1 * (high - low), 1.0)
    return float(low - pad), float(high + pad)


def plot_curves(result: BookResult, path: str | pathlib.Path) -> None:
    """PNG: above, the zero and NSS spot curves with the market's yields; below, each instrument's
    spread to the fitted curve (yield minus NSS model yield, bp), against years to maturity."""
    figure = Figure(figsize=(11, 8), layout="constrained")
    curves_axes, spread_axes = figure.subplots(2, 1, sharex=True, height_ratios=[3, 2])
    points = result.curve_points
    curves_axes.plot(points["years"], 100 * points["zero_spot_dec"], color="tab:blue", label="zero curve spot rate")
    curves_axes.plot(points["years"], 100 * points["nss_spot_dec"], color="tab:orange", label="NSS fit spot rate")

    market = result.market_table.assign(years=years_to_maturity(result.market_table, result.market_date))
    book = result.table[result.table["error"].eq("")].drop_duplicates(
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
    figure.savefig(path, dpi=110)
