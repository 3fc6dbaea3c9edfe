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

from .key_rates import COLUMN_PREFIX
from .schema import Book, Problem
from .valuation import TABLE_COLUMNS, book_columns

SCOPE = "scope"
BOOK = "book"
GROUP = "group"
GROUPABLE = ("kind", "instrument_id")
"""The risk table's own columns positions can be grouped by, beside the book's own columns."""


def groups(table: pd.DataFrame, group_by: Sequence[str]) -> list[tuple[tuple[object, ...], pd.DataFrame]]:
    """The groups of a table's rows.

    Each group's values of the ``group_by`` columns and its rows of ``table``, in the order the
    values first appear; none without columns to group by."""
    if not group_by:
        return []
    return [(key if isinstance(key, tuple) else (key,), rows)
            for key, rows in table.groupby(list(group_by), sort=False, dropna=False)]


def grouped(table: pd.DataFrame, group_by: Sequence[str], summarise: Callable[[pd.DataFrame], pd.DataFrame]
            ) -> pd.DataFrame:
    """A summary of the whole table and of each group of its rows.

    ``summarise`` of the whole table and of each group's rows, one after the other, each led by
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


def column_problems(book: Book, group_by: Sequence[str], hedge_subset: tuple[str, str] | None) -> list[Problem]:
    """The problems of the book's own columns and of the columns asked to group or hedge by.

    A book's column named like one of the risk table's, or a column to group or hedge by that the
    risk table will not have (or, to group by, that is a figure)."""
    own = book_columns(book.positions)
    problems = [Problem(book.source, None, name, "a column of the risk table has this name: name the book's own "
                                                 "column otherwise")
                for name in own if name in TABLE_COLUMNS or name.startswith(COLUMN_PREFIX)]
    table_columns = {*TABLE_COLUMNS, *own}
    asked = [(name, "to group by", [*own, *GROUPABLE]) for name in group_by]
    if hedge_subset is not None:
        asked.append((hedge_subset[0], "to hedge a subset by", sorted(table_columns)))
    for name, what, choices in asked:
        if name not in table_columns or (what == "to group by" and name not in choices):
            problems.append(Problem(book.source, None, name, f"no column of the risk table {what}: one of "
                                                             f"{', '.join(choices)}"))
    return problems
