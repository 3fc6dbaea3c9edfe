"""Key-rate risk: where on the zero curve a book's DV01 sits, and the curve instruments that hedge it.

For each curve instrument k, the zero curve is rebuilt twice with only k's rate moved, by -1 bp and
+1 bp: every instrument re-quoted at its own rate (a bill's discount rate, a bond's yield) as a RATE
quote, as the library's parallel shock re-quotes them all at once, k's plus or minus the shock. A
position's key-rate DV01 to k is (value over the -1 bp curve - value over the +1 bp curve) / 2 with
its z-spread over the base zero curve held (the library adds it to discount factors, so it drops
out of the difference but for rounding), money at its face: ``krd_<maturity>_money`` in the risk
table, named by the instrument's time to maturity (``krd_2Y4M_money``).

The key-rate DV01s of a position add up to its parallel DV01 to within
``SUM_RELATIVE_TOLERANCE * |DV01| + (instruments + 1) * SOLVER_NOISE * |face|``. Both are central
differences, so first and second orders agree; the sum moves the rates one at a time, the parallel
all at once, and the bootstrap is nonlinear, so they part at the next order: relative to the DV01,
a flow at t years (weights w_k on the key rates, summing to 1) gives
shock**2 * t**2 * (1 - sum(w_k**3)) / 6, at most 1.5e-6 at 30 years. ``SUM_RELATIVE_TOLERANCE``
covers flows to 75 years. Each rebuilt curve reprices its instruments to the bootstrap's tolerance
of 1e-9 per unit of face, which bounds the rest of the difference; the same bound is the noise
floor below which an exposure counts as none.

A hedge solves, over the curve instruments the book is exposed to, for the faces whose key-rate
DV01s (each curve instrument valued as a position of face 1, its own rate moving it and, to the
bootstrap's tolerance, no other) cancel the book's.
"""

from __future__ import annotations

import dataclasses
import datetime as dt
import html
from collections.abc import Sequence

import numpy as np
import pandas as pd

from ._words import counted

SHOCK = 0.0001
SOLVER_NOISE = 1e-9
"""The zero curve's bootstrap reprices each instrument to within this, per unit of face."""
SUM_RELATIVE_TOLERANCE = 1e-5
COLUMN_PREFIX = "krd_"
UNIT, MONEY = "_unit", "_money"
_DAYS_PER_MONTH = 365.25 / 12


def maturity_labels(maturities: Sequence[dt.date], market_date: dt.date) -> list[str]:
    """Time to each maturity in whole months ("3M", "2Y4M", "10Y"), in weeks under half a month;
    maturities that would share a label are named by their dates instead."""
    def label(maturity: dt.date) -> str:
        days = (maturity - market_date).days
        months = round(days / _DAYS_PER_MONTH)
        if months == 0:
            return f"{max(round(days / 7), 1)}W"
        years, months = divmod(months, 12)
        return (f"{years}Y" if years else "") + (f"{months}M" if months else "")

    labels = [label(maturity) for maturity in maturities]
    return [text if labels.count(text) == 1 else maturity.isoformat() for text, maturity in zip(labels, maturities)]


def unit_columns(labels: Sequence[str]) -> list[str]:
    """``krd_<label>_unit`` per curve instrument, the per-unit key-rate columns of a valuation."""
    return [f"{COLUMN_PREFIX}{label}{UNIT}" for label in labels]


def money_columns(labels: Sequence[str]) -> list[str]:
    """``krd_<label>_money`` per curve instrument, the key-rate columns of the risk table."""
    return [f"{COLUMN_PREFIX}{label}{MONEY}" for label in labels]


def key_rate_columns(table: pd.DataFrame) -> list[str]:
    """The key-rate DV01 columns of a risk table, in the curve's maturity order.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table, or the market table of a run.

    Returns
    -------
    list[str]
        The ``krd_<maturity>_money`` columns, empty for a run without key rates.

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> MARKET = vb.example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1"], "instrument_id": ["OFF-THE-RUN"], "face": [1e6],
    ...                      "kind": ["bond"], "issue_date": ["2020-08-15"], "maturity_date": ["2030-08-15"],
    ...                      "coupon": [0.03], "quote": [0.0425], "quote_type": ["RATE"], "day_count": ["ACT_365F"],
    ...                      "frequency": [2], "calendar": ["US-GOVT"], "settlement_lag": ["1D"]})
    >>> result = vb.run_book(MARKET, book, dt.date(2024, 3, 28), key_rates=True)
    >>> columns = vb.key_rate_columns(result.table)
    >>> len(columns), columns[:3]
    (25, ['krd_1M_money', 'krd_2M_money', 'krd_3M_money'])

    The bond maturing in August 2030 sits between the February 2030 and February 2031 curve
    instruments, and its key-rate DV01s add up to its DV01:

    >>> krd = result.table.loc[0, columns]
    >>> krd[["krd_5Y11M_money", "krd_6Y11M_money"]].round(2).tolist()
    [243.73, 286.19]
    >>> round(float(krd.sum()), 2), round(float(result.table.loc[0, "dv01_money"]), 2)
    (532.21, 532.21)
    """
    return [name for name in table.columns if name.startswith(COLUMN_PREFIX) and name.endswith(MONEY)]


class HedgeError(ValueError):
    """The curve instruments cannot hedge the book: one could not be valued, or their key-rate
    DV01s do not span the book's.

    Raised by :func:`hedge_book` (and so :func:`~vandrel_book.run.run_book` with key rates), also when
    the risk table's key-rate columns do not match the curve instruments:
    ``"<n> key-rate columns for <m> curve instruments"``.
    """


@dataclasses.dataclass(frozen=True)
class Hedge:
    """Key-rate DV01 of the positions chosen (``selection``, ``positions`` of them, their parallel
    DV01 ``dv01_money``), the hedge and what remains.

    ``profile``: one row per curve instrument, in maturity order, indexed by its label:
    ``instrument_id``, ``maturity_date``, ``book_krd_money`` (the positions'),
    ``hedge_face_money`` (face of the curve instrument to hold, 0 where the book has no exposure)
    and ``hedged_krd_money`` (positions and hedge together). ``tolerance``: the bound on each
    hedged key-rate DV01, SOLVER_NOISE per unit of every face held, positions' and hedge's.

    Made by :func:`hedge_book`.

    Parameters
    ----------
    selection : str
        ``"the whole book"`` or ``"the positions with <column>=<value>"``.
    positions : int
        Valued positions chosen.
    dv01_money : float
        Their parallel DV01, money.
    profile : pandas.DataFrame
        As above; all key-rate figures money per bp, faces money.
    tolerance : float
        The bound on each ``hedged_krd_money``, money.
    """

    selection: str
    positions: int
    dv01_money: float
    profile: pd.DataFrame
    tolerance: float

    def __repr__(self) -> str:
        return f"Hedge({self.describe()})"

    def _repr_html_(self) -> str:
        return f"<div><p>{html.escape(self.describe())}</p>{self.profile.to_html()}</div>"

    def describe(self) -> str:
        """One line: whose key-rate DV01 was hedged, in how many curve instruments, and what remains.

        Returns
        -------
        str
            ``"<selection>: <n> positions, DV01 <d>, hedged in <k> of <m> curve instruments, largest
            key-rate DV01 left <r> (bound <b>)"``.
        """
        hedging = int(np.count_nonzero(self.profile["hedge_face_money"]))
        return (f"{self.selection}: {counted(self.positions, 'position')}, DV01 "
                f"{self.dv01_money:,.2f}, hedged in {hedging} of {len(self.profile)} curve instruments, largest "
                f"key-rate DV01 left {self.profile['hedged_krd_money'].abs().max():.1e} (bound {self.tolerance:,.2g})")


def _chosen(table: pd.DataFrame, subset: tuple[str, str] | None) -> tuple[pd.DataFrame, str]:
    valued = table[table["error"].isna()]
    if subset is None:
        return valued, "the whole book"
    column, value = subset
    return valued[valued[column].astype(str).eq(value)], f"the positions with {column}={value}"


def hedge_book(table: pd.DataFrame, market_table: pd.DataFrame, subset: tuple[str, str] | None = None) -> Hedge:
    """The hedge of the valued positions of a risk table with key-rate columns, or of those whose
    ``subset`` column reads the value given, in the curve instruments of ``market_table`` (the
    run's, valued at face 1). Raises HedgeError when the exposed instruments cannot hedge.

    The book is exposed to a curve instrument when its key-rate DV01 there exceeds
    :data:`SOLVER_NOISE` per unit of the gross face chosen; the hedge solves for the faces of the
    exposed instruments whose key-rate DV01s cancel the book's there.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table with key-rate columns (:attr:`BookResult.table <vandrel_book.run.BookResult.table>`
        of a run with ``key_rates=True``).
    market_table : pandas.DataFrame
        The same run's ``market_table``.
    subset : tuple[str, str], optional
        ``(column, value)``: only the positions whose column, as text, reads ``value``.

    Returns
    -------
    Hedge
        The book's profile, the hedge and what remains.

    Raises
    ------
    HedgeError
        When an exposed curve instrument could not be valued, their key-rate DV01s are linearly
        dependent, or the key-rate columns do not match the curve instruments.

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> import vandrel_book as vb
    >>> MARKET = vb.example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1"], "instrument_id": ["OFF-THE-RUN"], "face": [1e6],
    ...                      "kind": ["bond"], "issue_date": ["2020-08-15"], "maturity_date": ["2030-08-15"],
    ...                      "coupon": [0.03], "quote": [0.0425], "quote_type": ["RATE"], "day_count": ["ACT_365F"],
    ...                      "frequency": [2], "calendar": ["US-GOVT"], "settlement_lag": ["1D"]})
    >>> result = vb.run_book(MARKET, book, dt.date(2024, 3, 28), key_rates=True)
    >>> hedge = vb.hedge_book(result.table, result.market_table)
    >>> hedge.selection, hedge.positions, round(hedge.dv01_money, 2)
    ('the whole book', 1, 532.21)
    >>> print(hedge.profile.loc[["5Y11M", "6Y11M"], ["instrument_id", "book_krd_money", "hedge_face_money"]]
    ...       .round(2).to_string(index_names=False))
              instrument_id  book_krd_money  hedge_face_money
    5Y11M  T 1.500 02/15/30          243.73        -514574.18
    6Y11M  T 4.250 02/28/31          286.19        -480725.93
    >>> bool(hedge.profile["hedged_krd_money"].abs().max() <= hedge.tolerance)
    True
    """
    columns = key_rate_columns(table)
    chosen, selection = _chosen(table, subset)
    curve = market_table.sort_values("maturity_date", kind="stable").reset_index(drop=True)
    if len(curve) != len(columns):
        raise HedgeError(f"{len(columns)} key-rate columns for {len(curve)} curve instruments")
    book = chosen[columns].sum().to_numpy()
    gross_face = float(chosen["face_money"].abs().sum())
    exposed = np.abs(book) > SOLVER_NOISE * gross_face
    faces = np.zeros(len(columns))
    if exposed.any():
        faces[exposed] = _solve(curve.loc[exposed], np.asarray(columns)[exposed], book[exposed])
    matrix = curve[columns].to_numpy(dtype=float)
    hedged = book + matrix[exposed].T @ faces[exposed]
    labels = [name.removeprefix(COLUMN_PREFIX).removesuffix(MONEY) for name in columns]
    profile = pd.DataFrame({"instrument_id": curve["position_id"].to_numpy(),
                            "maturity_date": curve["maturity_date"].to_numpy(),
                            "book_krd_money": book, "hedge_face_money": faces, "hedged_krd_money": hedged},
                           index=pd.Index(labels, name="key_rate"))
    bound = SOLVER_NOISE * (gross_face + float(np.abs(faces).sum()))
    return Hedge(selection, len(chosen), float(chosen["dv01_money"].sum()), profile, bound)


def _solve(instruments: pd.DataFrame, columns: np.ndarray, book: np.ndarray) -> np.ndarray:
    """Faces h of the instruments with sum_i h_i * krd_i,k = -book_k for every column k."""
    failed = instruments[instruments["error"].notna()]
    if len(failed):
        raise HedgeError(f"the hedge needs {', '.join(failed['position_id'])}, which could not be valued: "
                         f"{failed['error'].iloc[0]}")
    matrix = instruments[list(columns)].to_numpy(dtype=float)
    if np.linalg.matrix_rank(matrix) < len(matrix):
        raise HedgeError(f"the key-rate DV01s of the curve instruments {', '.join(instruments['position_id'])} "
                         "are linearly dependent: no hedge in them cancels the book's")
    return np.linalg.solve(matrix.T, -book)
