"""Every table of a run, for the whole book and each group of its positions.

What ``--out-dir`` writes and the report shows.

A run's tables (:func:`book_tables`), by name:

- ``positions``: the risk table (:data:`~vandrel_book.valuation.TABLE_COLUMNS`, key-rate and the
  book's own columns);
- ``totals``: positions, valued and failed, market value, DV01 and yield DV01;
- ``dv01_buckets``: positions, DV01 and yield DV01 by years to maturity;
- with key rates, ``key_rates`` (the profile: each key rate's DV01 of the positions, of the hedge
  and left) and ``hedge`` (each hedge instrument's face);
- with scenarios, ``scenarios`` (each position's P&L in each scenario), ``scenario_totals`` (full
  revaluation, estimate and difference) and ``scenario_definitions``.

An explanation's (:func:`explain_tables`): ``explain`` (each position's P&L and its parts),
``explain_totals`` and ``rate_moves`` (the zero rate's change at each key tenor).

Grouped tables (all but the per-position and definition ones) lead with ``scope`` and the group
columns (see :mod:`~vandrel_book.groups`).
"""

from __future__ import annotations

from collections.abc import Callable

import pandas as pd

from .explain import ExplainResult
from .groups import BOOK, GROUP, SCOPE, grouped
from .key_rates import Hedge
from .report import dv01_by_bucket, group_totals
from .run import BookResult


def book_tables(result: BookResult) -> dict[str, pd.DataFrame]:
    """The tables of a run, by name (see the module's description).

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> from vandrel_book.tables import book_tables
    >>> BOOK = vb.example_book().assign(desk=["rates", "bills", "rates"])
    >>> result = vb.run_book(vb.example_market_path(), BOOK, dt.date(2024, 3, 28), group_by=["desk"])
    >>> tables = book_tables(result)
    >>> list(tables)
    ['positions', 'totals', 'dv01_buckets']
    >>> print(tables["totals"][["scope", "desk", "valued", "market_value_money", "dv01_money"]].round(2))
       scope   desk  valued  market_value_money  dv01_money
    0   book   None       3          5663912.01      882.41
    1  group  rates       2           791231.46      635.19
    2  group  bills       1          4872680.56      247.22
    """
    table, group_by = result.table, result.group_by
    tables = {
        "positions": table,
        "totals": group_totals(table, group_by),
        "dv01_buckets": grouped(table, group_by, lambda rows: dv01_by_bucket(rows, result.market_date)
                                .rename_axis("bucket").reset_index()),
    }
    if result.hedge is not None:
        hedges = [(BOOK, (None,) * len(group_by), result.hedge)] + [(GROUP, key, hedge)
                                                                     for key, hedge in result.group_hedges]
        tables["key_rates"] = _hedged(hedges, group_by, lambda hedge: hedge.profile.reset_index())
        tables["hedge"] = _hedged(hedges, group_by, lambda hedge: hedge.instruments.reset_index())
    if result.scenarios is not None:
        tables["scenarios"] = result.scenarios.pnl
        tables["scenario_totals"] = result.scenarios.totals
        tables["scenario_definitions"] = result.scenarios.definitions
    return tables


def _hedged(hedges: list[tuple[str, tuple[object, ...], Hedge]], group_by: tuple[str, ...],
            frame_of: Callable[[Hedge], pd.DataFrame]) -> pd.DataFrame:
    parts = []
    for scope, key, hedge in hedges:
        frame = frame_of(hedge)
        lead = pd.DataFrame({SCOPE: [scope] * len(frame), **{name: [value] * len(frame)
                                                             for name, value in zip(group_by, key)}})
        parts.append(pd.concat([lead, frame], axis=1))
    return pd.concat(parts, ignore_index=True)


def explain_tables(result: ExplainResult) -> dict[str, pd.DataFrame]:
    """The tables of an explanation of P&L, by name (see the module's description)."""
    return {"explain": result.table, "explain_totals": result.totals,
            "rate_moves": result.rate_moves_bp.rename_axis("tenor").reset_index()}
