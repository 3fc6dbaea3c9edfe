"""A run's files, for people and programs alike, written to one directory together.

Every table (Parquet, or CSV on request), ``summary.json``, the figures and ``report.html``, whole
or not at all (:class:`~vandrel_book.outputs.OutputDirectory`).

``summary.json`` holds what a program needs to know of a run without reading its tables: the inputs
(the files with their size and SHA-256, or the rows and a hash of a DataFrame's content), the
versions of vandrel and of the libraries it ran on, the options, the counts, the totals of the book
and of its groups, the failures by reason, how the NSS fit and the hedge went, the scenarios'
totals, the timings, and the files written. Figures that cannot be had are ``null``.

``report.html`` is one page that holds everything it shows (its figures as PNG data, no script,
nothing fetched), made by :func:`~vandrel_book.html_report.report_page`: the run in a few lines, the
totals, DV01 by maturity, key rates and the hedge, scenarios, failures, the curves, and the first
rows of the positions' tables, each table's file named.
"""

from __future__ import annotations

import datetime as dt
import hashlib
import importlib.metadata
import io
import json
import math
import pathlib
import platform
from collections.abc import Callable, Mapping, Sequence
from typing import Any

import numpy as np
import pandas as pd
from matplotlib.figure import Figure as PlotFigure

from ._words import counted
from .explain import ExplainResult, tenor_column
from .groups import BOOK, SCOPE
from .html_report import Figure, Section, Table, figure_png, report_page
from .outputs import OutputDirectory
from .report import explain_summary, overview, plot_curves, run_line, totals, write_table
from .run import BookResult
from .schema import TableSource
from .tables import book_tables, explain_tables

TABLE_SUFFIXES = {"parquet": ".parquet", "csv": ".csv"}
ROWS_SHOWN = 20
"""Rows of a position's table the report shows; all are in its file."""
LIBRARIES = ("numpy", "pandas", "pyarrow", "matplotlib", "distributed", "holidays", "pandas_market_calendars")


def input_record(source: TableSource | Sequence[TableSource]) -> Any:
    """An input as ``summary.json`` records it.

    A file's path, size and SHA-256; a DataFrame's rows, columns and a SHA-256 of its content; a
    name (a built-in scenario) as it is; a list of them."""
    if isinstance(source, pd.DataFrame):
        content = pd.util.hash_pandas_object(source, index=False).to_numpy().tobytes()
        return {"dataframe": {"rows": len(source), "columns": [str(name) for name in source.columns]},
                "sha256": hashlib.sha256(content).hexdigest()}
    if isinstance(source, list | tuple):
        return [input_record(item) for item in source]
    path = pathlib.Path(source)
    if not path.is_file():
        return str(source)
    digest = hashlib.sha256()
    with path.open("rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return {"path": str(path), "bytes": path.stat().st_size, "sha256": digest.hexdigest()}


def versions() -> dict[str, str | None]:
    """vandrel's version, Python's and those of the libraries the job runs on (None where missing)."""
    def version(name: str) -> str | None:
        try:
            return importlib.metadata.version(name)
        except importlib.metadata.PackageNotFoundError:
            return None

    return {"vandrel": version("vandrel"), "python": platform.python_version(),
            **{name: version(name) for name in LIBRARIES}}


def _plain(value: Any) -> Any:
    """JSON's values: NaN and infinities as null, NumPy's and pandas' scalars as Python's, dates as
    ISO text."""
    if isinstance(value, Mapping):
        return {str(key): _plain(item) for key, item in value.items()}
    if isinstance(value, list | tuple):
        return [_plain(item) for item in value]
    if isinstance(value, np.generic):
        value = value.item()
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, pd.Timestamp):
        return value.date().isoformat()
    if isinstance(value, dt.date):
        return value.isoformat()
    return value


def _records(frame: pd.DataFrame) -> list[dict[str, Any]]:
    return [_plain(row) for row in frame.to_dict("records")]


def _failures(table: pd.DataFrame) -> list[dict[str, Any]]:
    failed = table[table["error"].notna()]
    return [{"reason": reason, "positions": len(rows), "instruments": rows["instrument_id"].nunique()}
            for reason, rows in failed.groupby("error", sort=False)]


def run_summary(result: BookResult, tables: Mapping[str, pd.DataFrame], inputs: Mapping[str, Any],
                options: Mapping[str, Any], seconds: float, files: Sequence[str]) -> dict[str, Any]:
    """What ``summary.json`` of a run holds (see the module's description), ``tables`` its
    :func:`~vandrel_book.tables.book_tables`."""
    run, fit = result.run, result.nss_fit
    summary_of = {
        "job": "book risk", "market_date": result.market_date, "inputs": inputs, "versions": versions(),
        "options": options,
        "counts": {"positions": run.positions, "distinct_instruments": run.distinct_instruments,
                   "curve_instruments": len(result.market_table), "partitions": run.partitions,
                   **{name: value for name, value in totals(result.table).items() if name in ("valued", "failed")}},
        "totals": _records(tables["totals"]),
        "failures": _failures(result.table),
        "nss_fit": {"starts": fit.starts, "converged": fit.converged, "parameters": fit.parameters,
                    "rms_price_error": fit.rms_price_error, "failures": fit.failures},
        "hedge": None if result.hedge is None else {
            "selection": result.hedge.selection, "exact": result.hedge.exact,
            "residual_dv01_money": result.hedge.residual_dv01_money,
            "instruments": _records(result.hedge.instruments.reset_index())},
        "scenarios": None if result.scenarios is None else _records(tables["scenario_totals"]),
        "timings_seconds": {"inputs": run.seconds_inputs, "curves": run.seconds_curves,
                            "cluster_start": run.seconds_start, "valuation": run.seconds_valuation, "all": seconds},
        "where": {"valued_in": run.where, "workers": run.workers, "partition_size": run.partition_size},
        "files": list(files),
    }
    return _plain(summary_of)


def explain_run_summary(result: ExplainResult, inputs: Mapping[str, Any], options: Mapping[str, Any],
                        seconds: float, files: Sequence[str]) -> dict[str, Any]:
    """What ``summary.json`` of an explanation of P&L holds."""
    statuses = result.table["status"].value_counts()
    return _plain({
        "job": "P&L explain", "market_dates": list(result.market_dates), "inputs": inputs, "versions": versions(),
        "options": options, "counts": {"positions": len(result.table), **statuses.to_dict()},
        "totals": _records(result.totals), "rate_moves_bp": result.rate_moves_bp.to_dict(),
        "failures": _failures(result.table), "timings_seconds": {"all": seconds}, "files": list(files),
    })


def scenario_figure(result: BookResult) -> PlotFigure:
    """Bars of the book's P&L in each scenario.

    The full revaluation beside the DV01 and convexity estimate."""
    assert result.scenarios is not None
    book = _book_rows(result.scenarios.totals, result.group_by)
    figure = PlotFigure(figsize=(11, 0.45 * len(book) + 1.5), layout="constrained")
    axes = figure.add_subplot()
    at = np.arange(len(book))
    axes.barh(at - 0.2, book["pnl_money"], height=0.4, color="tab:blue", label="full revaluation, z-spreads held")
    axes.barh(at + 0.2, book["estimate_money"], height=0.4, color="tab:gray", label="estimate from DV01 and convexity")
    axes.set_yticks(at, book["scenario"])
    axes.invert_yaxis()
    axes.axvline(0.0, color="black", linewidth=0.8)
    axes.xaxis.set_major_formatter(lambda value, _: f"{value:,.0f}")
    axes.set_xlabel("P&L (money)")
    axes.set_title(f"The book's P&L by scenario on {result.market_date:%Y-%m-%d}")
    axes.legend(loc="lower right")
    axes.grid(alpha=0.3, axis="x")
    return figure


def explain_figure(result: ExplainResult) -> PlotFigure:
    """A waterfall of the book's P&L: each part from where the one before it ended, then the total."""
    book = result.totals.iloc[0]
    parts = [("carry", "carry_money"), ("roll-down", "roll_down_money"), ("curve, parallel", "curve_parallel_money"),
             *[(f"curve, {tenor}", tenor_column(tenor)) for tenor in result.tenors],
             ("spread", "spread_money"), ("residual", "residual_money")]
    values = np.array([book[name] for _, name in parts], dtype=float)
    starts = np.concatenate([[0.0], np.cumsum(values)[:-1]])
    figure = PlotFigure(figsize=(11, 4.5), layout="constrained")
    axes = figure.add_subplot()
    at = np.arange(len(parts) + 1)
    colours = ["tab:green" if value >= 0 else "tab:red" for value in values]
    axes.bar(at[:-1], values, bottom=starts, color=colours)
    axes.bar(at[-1], book["total_pnl_money"], color="tab:blue")
    axes.set_xticks(at, [label for label, _ in parts] + ["total"], rotation=45, ha="right", rotation_mode="anchor")
    axes.axhline(0.0, color="black", linewidth=0.8)
    axes.yaxis.set_major_formatter(lambda value, _: f"{value:,.0f}")
    axes.set_ylabel("P&L (money)")
    first, last = result.market_dates
    axes.set_title(f"The book's P&L from {first:%Y-%m-%d} to {last:%Y-%m-%d}, part by part")
    axes.grid(alpha=0.3, axis="y")
    return figure


def book_report(result: BookResult, tables: Mapping[str, pd.DataFrame], table_names: Mapping[str, str],
                figures: Mapping[str, bytes]) -> str:
    """The page of a run: ``tables`` its :func:`~vandrel_book.tables.book_tables`, ``table_names`` each
    table's file, ``figures`` each figure's PNG."""

    def shown(name: str, caption: str, rows: int | None = None) -> Table:
        return Table(caption, tables[name], max_rows=rows, file=table_names[name])

    sections = [Section("The run", [*overview(result), run_line(result.run)]),
                Section("Totals", ["Market value and DV01 (money per bp) of the valued positions, for the book and "
                                   "each group."], [shown("totals", "Totals")]),
                Section("DV01 by years to maturity", ["DV01 (money per bp) of the valued positions by years to "
                                                      "maturity, all of them in the file."],
                        [_across(tables["dv01_buckets"], result.group_by, "bucket", "dv01_money",
                                 "DV01 by maturity bucket", table_names["dv01_buckets"])])]
    if result.hedge is not None:
        sections.append(Section("Key rates and the hedge", [result.hedge.describe(), *[
            hedge.describe() for _, hedge in result.group_hedges]],
                                [_across(tables["key_rates"], result.group_by, "key_rate", "book_krd_money",
                                         "Key-rate DV01 of the positions (money per bp)", table_names["key_rates"]),
                                 _across(tables["key_rates"], result.group_by, "key_rate", "hedged_krd_money",
                                         "Key-rate DV01 left by the hedge (money per bp)", table_names["key_rates"]),
                                 shown("hedge", "Hedge faces (money)")]))
    if result.scenarios is not None:
        sections.append(Section(
            "Scenarios", ["Each position revalued over each scenario's curve with its z-spread held, beside what its "
                          "DV01 and convexity (or key-rate DV01s) estimate: where the two part, the book is not "
                          "linear in the move."],
            [Table("The book's P&L by scenario", _book_rows(tables["scenario_totals"], result.group_by),
                   file=table_names["scenario_totals"]),
             *([_across(tables["scenario_totals"], result.group_by, "scenario", "pnl_money",
                        "P&L by scenario of the book and each group (full revaluation)", table_names["scenario_totals"])]
               if result.group_by else []),
             shown("scenario_definitions", "The scenarios' shifts (bp)")],
            [Figure("The book's P&L by scenario", figures["scenarios.png"],
                    "Horizontal bars of the book's P&L in each scenario and its estimate")]))
    failures = _failures(result.table)
    sections.append(Section("Failures", [f"{item['positions']:,} positions on {item['instruments']:,} instruments: "
                                         f"{item['reason']}" for item in failures] or ["Every position was valued."]))
    sections.append(Section("Curves", [result.nss_fit.describe()],
                            figures=[Figure("Zero and NSS curves, the spreads to the NSS fit"
                                            + (" and the key-rate hedge" if result.hedge is not None else ""),
                                            figures["curves.png"], "Spot curves, spreads to the fitted curve"
                                            + (" and key-rate DV01 bars" if result.hedge is not None else ""))]))
    sections.append(Section("Positions", [f"The first {counted(min(ROWS_SHOWN, len(result.table)), 'position')}."],
                            [shown("positions", "The risk table", ROWS_SHOWN)]
                            + ([shown("scenarios", "P&L by position and scenario", ROWS_SHOWN)]
                               if result.scenarios is not None else [])))
    return report_page(f"Book risk on {result.market_date:%a %Y-%m-%d}",
                       f"{counted(result.run.positions, 'position')} valued in {result.run.where}", sections)


def _book_rows(frame: pd.DataFrame, group_by: Sequence[str]) -> pd.DataFrame:
    """The whole book's rows of a grouped table, without the scope and group columns."""
    return frame[frame[SCOPE].eq(BOOK)].drop(columns=[SCOPE, *group_by]).reset_index(drop=True)


def _across(frame: pd.DataFrame, group_by: Sequence[str], columns: str, values: str, caption: str,
            file: str) -> Table:
    """A long table of the book and its groups as a row each, a column per value of ``columns``."""
    lead = [SCOPE, *group_by]
    rows = [{**dict(zip(lead, key)), **dict(zip(part[columns].astype(str), part[values]))}
            for key, part in frame.groupby(lead, sort=False, dropna=False)]
    wide = pd.DataFrame(rows)
    return Table(caption, wide, formats=dict.fromkeys(wide.columns[len(lead):], "z,.2f"), file=file)


def explain_report(result: ExplainResult, tables: Mapping[str, pd.DataFrame], table_names: Mapping[str, str],
                   figures: Mapping[str, bytes]) -> str:
    """The page of an explanation of P&L, ``tables`` its :func:`~vandrel_book.tables.explain_tables`."""
    first, last = result.market_dates
    sections = [
        Section("The P&L and its parts", explain_summary(result).splitlines()[:1],
                [Table("Totals", tables["explain_totals"], file=table_names["explain_totals"]),
                 Table("Zero rates moved at the key tenors (bp)", tables["rate_moves"], file=table_names["rate_moves"])],
                [Figure("The book's P&L part by part", figures["explain.png"],
                        "A waterfall of the P&L's parts and the total")]),
        Section("Positions", [f"The first {counted(min(ROWS_SHOWN, len(result.table)), 'position')}."],
                [Table("P&L by position", tables["explain"], max_rows=ROWS_SHOWN, file=table_names["explain"])]),
    ]
    return report_page(f"P&L from {first:%a %Y-%m-%d} to {last:%a %Y-%m-%d}",
                       f"{counted(len(result.table), 'position')}", sections)


def _write(out: OutputDirectory, tables: Mapping[str, pd.DataFrame], table_format: str, figures: Mapping[str, bytes],
           page: Callable[[Mapping[str, str]], str], summary_of: Callable[[Sequence[str]], dict[str, Any]]
           ) -> list[str]:
    """Write the tables, the figures, the page (of the tables' file names) and the summary (of every
    file's name) into ``out``; the names of the files written."""
    names = {name: name + TABLE_SUFFIXES[table_format] for name in tables}
    for name, frame in tables.items():
        write_table(frame, out.path(names[name]))
    for name, png in figures.items():
        out.path(name).write_bytes(png)
    files = [*names.values(), *figures, "summary.json", "report.html"]
    out.path("report.html").write_text(page(names), encoding="utf-8")
    out.path("summary.json").write_text(json.dumps(summary_of(files), indent=2, allow_nan=False) + "\n",
                                        encoding="utf-8")
    return files


def write_run_files(out: OutputDirectory, result: BookResult, inputs: Mapping[str, Any], options: Mapping[str, Any],
                    seconds: float, table_format: str = "parquet") -> list[str]:
    """Write a run's tables, figures, ``summary.json`` and ``report.html`` into ``out``.

    The caller commits ``out``; returns the names of the files written."""
    tables = book_tables(result)
    curves = io.BytesIO()
    plot_curves(result, curves)
    figures = {"curves.png": curves.getvalue()}
    if result.scenarios is not None:
        figures["scenarios.png"] = figure_png(scenario_figure(result))
    return _write(out, tables, table_format, figures, lambda names: book_report(result, tables, names, figures),
                  lambda files: run_summary(result, tables, inputs, options, seconds, files))


def write_explain_files(out: OutputDirectory, result: ExplainResult, inputs: Mapping[str, Any],
                        options: Mapping[str, Any], seconds: float, table_format: str = "parquet") -> list[str]:
    """Write an explanation's tables, figure, ``summary.json`` and ``report.html`` into ``out``."""
    tables = explain_tables(result)
    figures = {"explain.png": figure_png(explain_figure(result))}
    return _write(out, tables, table_format, figures, lambda names: explain_report(result, tables, names, figures),
                  lambda files: explain_run_summary(result, inputs, options, seconds, files))
