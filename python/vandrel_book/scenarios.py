"""Scenarios: the curve moved, and every position revalued over it.

A scenario moves rates by an amount that depends on their time to maturity: given at a few tenors,
linear between them and flat before the first and after the last. It moves the zero curve the way
the job's DV01 and key rates do: each curve instrument's rate (a bill's discount rate, a bond's
yield) is moved by the scenario's shift at its time to maturity (ACT/365F years from the market
date) and the zero curve is rebuilt from them. Each position is revalued over every scenario's
curve with its z-spread held (the batch engine's figures per unit of face, times the face): its P&L
is that value less its value over the zero curve, money.

Beside each total is what the positions' DV01 and convexity make of the same move
(:func:`estimates`)::

    -dv01_money * s(D) / 1 bp + convexity_years2 * market_value_money * s(D)**2 / 2

with s(D) the scenario's shift at the position's duration D (years); when the run has key rates
at tenors, the first part is the key-rate DV01s' instead, ``-sum_k krd_k * s(T_k) / 1 bp``, which
for a move given at key-rate tenors is the move itself to first order. A parallel move of 1 bp is
the DV01's own, so the estimate of a parallel scenario is right to second order, and the further a
full revaluation lies from its estimate, the less linear the book is in that move; without key
rates the estimate of a move that is not parallel sees it only at the duration.

Built-in scenarios (:data:`BUILT_IN`), by name, or all of them as ``"all"``:

- ``parallel_up_<n>bp`` and ``parallel_down_<n>bp`` for n = 25, 50, 100 and 200: every rate moved by
  n bp;
- ``steepener_2s10s``: -25 bp at 2 years and below, +25 bp at 10 years and beyond, linear between
  (the 2s10s spread 50 bp wider), and ``flattener_2s10s`` its opposite;
- ``butterfly_2s5s10s``: +25 bp at 2 and 10 years, -25 bp at 5 years (the body down against the
  wings).

A file of scenarios (CSV or Parquet, or a DataFrame) has the columns ``scenario`` (a name),
``tenor`` (years, months and weeks: ``3M``, ``2Y``, ``10Y``) and ``shift_bp`` (finite, at most
:data:`SHIFT_LIMIT_BP` either way): a row per tenor of each scenario. Every bad value is reported at
once, as the job's other inputs are (:class:`~vandrel_book.schema.InputError`).
"""

from __future__ import annotations

import dataclasses
import pathlib
from collections.abc import Iterable, Sequence
from typing import TypeAlias

import numpy as np
import pandas as pd

from .groups import grouped
from .key_rates import COLUMN_PREFIX, MONEY, key_rate_columns, tenor_years
from .schema import InputError, Problem, echo, read_table
from .valuation import own_columns

BASIS_POINT = 1e-4
SHIFT_LIMIT_BP = 10_000.0
"""The largest shift a scenario may give a rate, either way: 100 % a year."""
SCENARIO_COLUMNS = ("scenario", "tenor", "shift_bp")
ALL = "all"
"""Asks for every built-in scenario."""
PNL_COLUMN = "pnl_money"
ESTIMATE_COLUMN = "estimate_money"
DIFFERENCE_COLUMN = "difference_money"


def _parallel(bp: float) -> tuple[tuple[str, float], ...]:
    return (("1Y", bp),)


BUILT_IN: dict[str, tuple[tuple[str, float], ...]] = {
    **{f"parallel_{way}_{size}bp": _parallel(sign * size) for size in (25, 50, 100, 200)
       for way, sign in (("up", 1), ("down", -1))},
    "steepener_2s10s": (("2Y", -25.0), ("10Y", 25.0)),
    "flattener_2s10s": (("2Y", 25.0), ("10Y", -25.0)),
    "butterfly_2s5s10s": (("2Y", 25.0), ("5Y", -25.0), ("10Y", 25.0)),
}
"""The built-in scenarios: (tenor, shift in bp) by name."""

ScenarioSource: TypeAlias = str | pathlib.Path | pd.DataFrame
"""A built-in scenario's name, ``"all"``, or a table of scenarios (a CSV or Parquet path, a DataFrame)."""


@dataclasses.dataclass(frozen=True, eq=False)
class Scenarios:
    """Moves of the curve, in order.

    Each one's shifts at its tenors, and all of them given at the tenors of any (``knot_years``).

    Made by :func:`load_scenarios`.

    Parameters
    ----------
    definitions : pandas.DataFrame
        ``scenario``, ``tenor``, ``shift_bp``: a row per tenor of each scenario, in order.
    names : tuple[str, ...]
        The scenarios, in order.
    knot_years : numpy.ndarray
        Every tenor of any scenario in years (:func:`~vandrel_book.key_rates.tenor_years`), increasing.
    shifts : numpy.ndarray
        A row per scenario, a column per knot: its shift there, decimal.
    """

    definitions: pd.DataFrame
    names: tuple[str, ...]
    knot_years: np.ndarray
    shifts: np.ndarray

    def shift_at(self, scenario: int, years: np.ndarray) -> np.ndarray:
        """Scenario ``scenario``'s shifts (decimal) of the rates at these times in years."""
        return np.interp(years, self.knot_years, self.shifts[scenario])


def load_scenarios(sources: ScenarioSource | Sequence[ScenarioSource]) -> Scenarios:
    """The scenarios asked for, in the order given.

    Built-in ones by name, ``"all"`` for every built-in one, and tables of scenarios.

    Parameters
    ----------
    sources : str, pathlib.Path, pandas.DataFrame, or a sequence of them
        Names of :data:`BUILT_IN` scenarios, ``"all"``, CSV or Parquet files (a path ending in
        ``.csv`` or ``.parquet``) and DataFrames with :data:`SCENARIO_COLUMNS`.

    Returns
    -------
    Scenarios
        Each scenario once, in the order first asked for.

    Raises
    ------
    InputError
        Listing every problem: a name that is neither built in nor a file, a file that cannot be
        read, a missing column or value, a tenor that is not one, a shift that is not a finite
        number of at most SHIFT_LIMIT_BP either way, a tenor given twice for a scenario, a scenario
        of a file named like a built-in one or like one of another file.

    Examples
    --------
    >>> import pandas as pd
    >>> from vandrel_book.scenarios import load_scenarios
    >>> mine = pd.DataFrame({"scenario": ["bear_steepener"] * 2, "tenor": ["2Y", "30Y"], "shift_bp": [10, 60]})
    >>> scenarios = load_scenarios(["parallel_up_100bp", "steepener_2s10s", mine])
    >>> scenarios.names
    ('parallel_up_100bp', 'steepener_2s10s', 'bear_steepener')
    >>> [round(float(shift) * 1e4, 2) for shift in scenarios.shift_at(2, [1.0, 16.0, 40.0])]
    [10.0, 35.0, 60.0]
    """
    if isinstance(sources, str | pathlib.Path | pd.DataFrame):
        sources = [sources]
    tables: list[pd.DataFrame] = []
    problems: list[Problem] = []
    for source in sources:
        try:
            tables.append(_table(source, taken={name for table in tables for name in table["scenario"]}))
        except InputError as exc:
            problems += exc.problems
    if problems:
        raise InputError(problems)
    definitions = pd.concat(tables, ignore_index=True) if tables else pd.DataFrame(columns=list(SCENARIO_COLUMNS))
    definitions = definitions.drop_duplicates(["scenario", "tenor"], ignore_index=True)
    return _scenarios(definitions)


def _table(source: ScenarioSource, taken: set[str]) -> pd.DataFrame:
    """The scenarios of one source, checked: (scenario, tenor, shift_bp, years) rows."""
    if isinstance(source, str) and source == ALL:
        return _built_in(list(BUILT_IN))
    if isinstance(source, str) and source in BUILT_IN:
        return _built_in([source])
    if isinstance(source, str) and pathlib.Path(source).suffix.lower() not in (".csv", ".parquet"):
        raise InputError([Problem("scenarios", None, None, f"{echo(source)} is neither a built-in scenario "
                                  f"({', '.join([ALL, *BUILT_IN])}) nor a .csv or .parquet file")])
    table, label = read_table(source, "scenarios")
    return _checked(table, label, taken)


def _built_in(names: Iterable[str]) -> pd.DataFrame:
    rows = [(name, tenor, shift) for name in names for tenor, shift in BUILT_IN[name]]
    table = pd.DataFrame(rows, columns=list(SCENARIO_COLUMNS))
    return table.assign(years=[tenor_years(tenor) for tenor in table["tenor"]])


def _checked(table: pd.DataFrame, source: str, taken: set[str]) -> pd.DataFrame:
    problems = [Problem(source, None, name, "missing column") for name in SCENARIO_COLUMNS if name not in table]
    if problems:
        raise InputError(problems)
    if table.empty:
        raise InputError([Problem(source, None, None, "no scenarios")])
    names = _text(table["scenario"])
    tenors = _text(table["tenor"])
    shifts = pd.to_numeric(table["shift_bp"], errors="coerce").astype(float)
    years = np.array([_years(tenor) for tenor in tenors])

    def problem(row: int, column: str, reason: str) -> None:
        problems.append(Problem(source, row + 1, column, reason))

    for row, (name, tenor, shift, year, raw) in enumerate(zip(names, tenors, shifts, years, table["shift_bp"])):
        if not name:
            problem(row, "scenario", "missing value")
        elif name in BUILT_IN or name == ALL:
            problem(row, "scenario", f"{echo(name)} is the name of a built-in scenario: name yours otherwise")
        elif name in taken:
            problem(row, "scenario", f"{echo(name)} is a scenario of another file too")
        if not year > 0:
            problem(row, "tenor", f"not a tenor above 0 (years, months, weeks: 3M, 10Y, 2Y6M): {echo(tenor)}")
        if not np.isfinite(shift):
            problem(row, "shift_bp", f"not a finite number: {echo(raw)}")
        elif abs(shift) > SHIFT_LIMIT_BP:
            problem(row, "shift_bp", f"a shift is at most {SHIFT_LIMIT_BP:,.0f} bp either way, not {shift:g}")
    repeated = pd.DataFrame({"scenario": names, "years": years}).duplicated()
    for row in np.flatnonzero(repeated.to_numpy() & (years > 0)):
        problem(int(row), "tenor", f"{echo(tenors[row])} is given twice for the scenario {echo(names[row])}")
    if problems:
        raise InputError(sorted(problems, key=lambda found: found.row or 0))
    return pd.DataFrame({"scenario": names, "tenor": tenors, "shift_bp": shifts.to_numpy(), "years": years})


def _text(column: pd.Series) -> list[str]:
    return [str(value).strip() if not pd.isna(value) else "" for value in column]


def _years(tenor: str) -> float:
    try:
        return tenor_years(tenor.upper())
    except ValueError:
        return float("nan")


def _scenarios(definitions: pd.DataFrame) -> Scenarios:
    names = tuple(pd.unique(definitions["scenario"]))
    knots = np.unique(definitions["years"].to_numpy(dtype=float))
    shifts = np.zeros((len(names), len(knots)))
    for row, name in enumerate(names):
        own = definitions[definitions["scenario"].eq(name)].sort_values("years")
        shifts[row] = np.interp(knots, own["years"], own["shift_bp"].to_numpy(dtype=float) * BASIS_POINT)
    return Scenarios(definitions[list(SCENARIO_COLUMNS)].reset_index(drop=True), names, knots, shifts)


def _tenor_key_rates(table: pd.DataFrame) -> tuple[list[str], np.ndarray]:
    """The risk table's key-rate columns at tenors, and their tenors in years; none for key rates per
    curve instrument (or none at all)."""
    columns = key_rate_columns(table)
    labels = [name.removeprefix(COLUMN_PREFIX).removesuffix(MONEY) for name in columns]
    try:
        return columns, np.array([tenor_years(label) for label in labels])
    except ValueError:
        return [], np.zeros(0)


def estimates(table: pd.DataFrame, scenarios: Scenarios) -> np.ndarray:
    """The DV01 and convexity estimate of each position's P&L (rows) in each scenario (columns).

    Money; NaN for a position that was not valued.

    The first-order part is the key-rate DV01s' when the table has key rates at tenors,
    ``-sum_k krd_k * s(T_k) / 1 bp``, otherwise the DV01's at the shift at the position's duration
    D, ``-dv01 * s(D) / 1 bp``; the second-order part is ``convexity * market value * s(D)**2 / 2``.
    """
    columns, tenors = _tenor_key_rates(table)
    key_rates = table[columns].to_numpy(dtype=float)
    dv01 = table["dv01_money"].to_numpy(dtype=float)
    convexity_value = table["convexity_years2"].to_numpy(dtype=float) * table["market_value_money"].to_numpy(dtype=float)
    duration = table["duration_years"].to_numpy(dtype=float)
    out = np.empty((len(table), len(scenarios.names)))
    for column in range(len(scenarios.names)):
        shift = scenarios.shift_at(column, duration)
        first = (-(key_rates @ scenarios.shift_at(column, tenors)) if columns else -dv01 * shift) / BASIS_POINT
        out[:, column] = first + convexity_value * shift**2 / 2
    return out


@dataclasses.dataclass(frozen=True)
class ScenarioResult:
    """Every position's P&L in every scenario, and the totals.

    Made by :func:`~vandrel_book.run.run_book` with ``scenarios``.

    Parameters
    ----------
    definitions : pandas.DataFrame
        The scenarios: ``scenario``, ``tenor``, ``shift_bp``.
    pnl : pandas.DataFrame
        A row per position in book order: ``position_id``, ``instrument_id``, the book's own columns,
        then a column per scenario (its name): the P&L, money (NaN for a position not valued).
    totals : pandas.DataFrame
        A row per scenario, and with groups per scenario and group (see
        :func:`~vandrel_book.groups.grouped`): ``positions`` (valued), ``pnl_money`` (the full
        revaluation), ``estimate_money`` (from DV01, or key-rate DV01s, and convexity:
        :func:`estimates`) and ``difference_money`` (the full revaluation less the estimate).
    """

    definitions: pd.DataFrame
    pnl: pd.DataFrame
    totals: pd.DataFrame


def scenario_result(table: pd.DataFrame, unit_pnl: np.ndarray, scenarios: Scenarios, group_by: Sequence[str]
                    ) -> ScenarioResult:
    """The P&L of each position of a risk table in each scenario, with the totals.

    From the per-unit P&L of its instrument (rows x scenarios); the totals of the book and of its
    groups."""
    valued = table["error"].isna().to_numpy()
    face = table["face_money"].to_numpy(dtype=float)
    with np.errstate(invalid="ignore"):
        money = np.where(valued[:, None], unit_pnl * face[:, None], np.nan)
    carried = ["position_id", "instrument_id", *own_columns(table)]
    pnl = pd.concat([table[carried].reset_index(drop=True),
                     pd.DataFrame(money, columns=list(scenarios.names))], axis=1)
    # What the totals add: the valued positions' figures, 0 for the others.
    counted = [np.where(valued[:, None], figures, 0.0) for figures in (money, estimates(table, scenarios))]
    names = list(scenarios.names)

    def summarise(rows: pd.DataFrame) -> pd.DataFrame:
        chosen = np.zeros(len(valued))
        chosen[rows.index.to_numpy()] = 1.0
        full, guess = (chosen @ figures for figures in counted)
        return pd.DataFrame({"scenario": names, "positions": int(valued[chosen > 0].sum()), PNL_COLUMN: full,
                             ESTIMATE_COLUMN: guess, DIFFERENCE_COLUMN: full - guess})

    # The groups' rows alone: summarise needs only where they are.
    totals = grouped(table[list(group_by)].reset_index(drop=True), group_by, summarise)
    return ScenarioResult(scenarios.definitions, pnl, totals)
