"""Figures of the whole book and of groups of its positions.

A book may carry columns of its own beside the schema's (``desk``, ``portfolio``, ``currency``, ...):
they are carried through to the risk table, after its own columns, and the positions can be grouped
by any of them (``group_by``). A grouped table has a row (or rows) for the whole book first, with
``scope`` ``"book"`` and the group columns missing, then the same for each group in the order its
values first appear, ``scope`` ``"group"``, the group columns holding its values. A position whose
group column is blank is in the group of the blank value.
"""

from __future__ import annotations

from collections.abc import Callable, Sequence

import pandas as pd

SCOPE = "scope"
BOOK, GROUP = "book", "group"
GROUPABLE = ("kind", "instrument_id")
"""The risk table's own columns positions can be grouped by, beside the book's own columns."""


def groups(table: pd.DataFrame, group_by: Sequence[str]) -> list[tuple[tuple[object, ...], pd.DataFrame]]:
    """Each group's values of the ``group_by`` columns and its rows of ``table``, in the order the
    values first appear."""
    if not group_by:
        return []
    return [(key if isinstance(key, tuple) else (key,), rows)
            for key, rows in table.groupby(list(group_by), sort=False, dropna=False)]


def grouped(table: pd.DataFrame, group_by: Sequence[str], summarise: Callable[[pd.DataFrame], pd.DataFrame]
            ) -> pd.DataFrame:
    """``summarise`` of the whole table and of each group's rows, one after the other, each led by
    ``scope`` and the group columns (missing for the whole book).

    Examples
    --------
    >>> import pandas as pd
    >>> from vandrel_book.groups import grouped
    >>> table = pd.DataFrame({"desk": ["rates", "flow", "rates"], "dv01_money": [1.0, 2.0, 4.0]})
    >>> print(grouped(table, ["desk"], lambda rows: pd.DataFrame({"dv01_money": [rows["dv01_money"].sum()]})))
       scope   desk  dv01_money
    0   book   None         7.0
    1  group  rates         5.0
    2  group   flow         2.0
    """
    parts = [_led(summarise(table), BOOK, {name: None for name in group_by})]
    parts += [_led(summarise(rows), GROUP, dict(zip(group_by, key))) for key, rows in groups(table, group_by)]
    return pd.concat(parts, ignore_index=True)


def _led(frame: pd.DataFrame, scope: str, values: dict[str, object]) -> pd.DataFrame:
    frame = frame.reset_index(drop=True)
    lead = pd.DataFrame({SCOPE: [scope] * len(frame), **{name: [value] * len(frame) for name, value in values.items()}})
    return pd.concat([lead, frame], axis=1)
