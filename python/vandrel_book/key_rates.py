"""Key-rate risk: where on the zero curve a book's DV01 sits, and the instruments that hedge it.

A key rate moves the curve instruments' rates by weights that depend on their maturities, by 1 bp
at weight 1, and the zero curve is rebuilt from them, down and up: every instrument re-quoted at its
own rate (a bill's discount rate, a bond's yield) as a RATE quote, as the library's parallel shock
re-quotes them all at once by 1 bp. A position's key-rate DV01 is (value over the down curve - value
over the up curve) / 2 with its z-spread over the base zero curve held, money at its face:
``krd_<key rate>_money`` in the risk table.

Two sets of key rates:

- At fixed tenors (the default, :data:`KEY_RATE_TENORS`): the key rate of tenor T_j weighs an
  instrument maturing in t years (ACT/365F from the market date) by a triangle that peaks at T_j,
  falls to 0 at the tenors either side and is flat beyond the first and the last tenor
  (:func:`key_rate_weights`). At every maturity the weights add up to 1: all key rates together
  move every rate by 1 bp, the parallel shift. Columns ``krd_3M_money`` ... ``krd_30Y_money``, the
  same every day.
- One per curve instrument (``"instruments"``): its rate alone moved, named by its time to maturity
  (``krd_2Y4M_money``, :func:`maturity_labels`).

The key-rate DV01s of a position add up to its parallel DV01 to within
``SUM_RELATIVE_TOLERANCE * |DV01| + (key rates + 1) * SOLVER_NOISE * |face|``. Both are central
differences, so first and second orders agree; the sum moves the rates key by key, the parallel
all at once, and the bootstrap is nonlinear, so they part at the next order: relative to the DV01,
a flow at t years (weights w_k on the key rates, summing to 1) gives
shock**2 * t**2 * (1 - sum(w_k**3)) / 6, at most 1.5e-6 at 30 years. ``SUM_RELATIVE_TOLERANCE``
covers flows to 75 years. Each rebuilt curve reprices its instruments to the bootstrap's tolerance
of 1e-9 per unit of face, which bounds the rest of the difference; the same bound is the noise
floor below which an exposure counts as none.

A hedge (:func:`hedge_book`) is the faces of chosen curve instruments (each valued as a position of
face 1) whose key-rate DV01s, added to the book's, leave the least: solved exactly when there are
as many hedge instruments as key rates, by least squares when there are fewer, the key-rate DV01
left (the residual) shown. By default a run hedges key rates at tenors in the market's bonds
nearest 2, 5, 10 and 30 years (:func:`default_hedge_instruments`), and key rates per curve
instrument in every curve instrument the book is exposed to, exactly.
"""

from __future__ import annotations

import dataclasses
import datetime as dt
import html
import re
from collections.abc import Sequence

import numpy as np
import pandas as pd

from ._words import counted

SHOCK = 0.0001
SOLVER_NOISE = 1e-9
"""The zero curve's bootstrap reprices each instrument to within this, per unit of face."""
SUM_RELATIVE_TOLERANCE = 1e-5
COLUMN_PREFIX = "krd_"
UNIT = "_unit"
MONEY = "_money"
KEY_RATE_TENORS = ("3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y", "30Y")
"""The fixed tenors of the key rates by default."""
BY_INSTRUMENT = "instruments"
"""``key_rates=`` value for a key rate per curve instrument instead of fixed tenors."""
HEDGE_TENORS = ("2Y", "5Y", "10Y", "30Y")
"""A run hedges key rates at tenors in the market's bonds nearest these maturities, by default."""
_DAYS_PER_MONTH = 365.25 / 12
_TENOR = re.compile(r"(?:(\d+)Y)?(?:(\d+)M)?(?:(\d+)W)?")


def tenor_years(tenor: str) -> float:
    """A tenor of years, months and weeks in years.

    ``"3M"``, ``"10Y"``, ``"2Y6M"``, ``"1W"``: a month a twelfth, a week 7/365.

    Raises
    ------
    ValueError
        ``"not a key-rate tenor (years, months, weeks: 3M, 10Y, 2Y6M): '<text>'"``.

    Examples
    --------
    >>> from vandrel_book.key_rates import tenor_years
    >>> tenor_years("3M"), tenor_years("2Y6M"), tenor_years("10Y")
    (0.25, 2.5, 10.0)
    """
    match = _TENOR.fullmatch(tenor)
    if not tenor or match is None:
        raise ValueError(f"not a key-rate tenor (years, months, weeks: 3M, 10Y, 2Y6M): {tenor!r}")
    years, months, weeks = (int(part) if part else 0 for part in match.groups())
    return years + months / 12 + weeks * 7 / 365


def key_rate_tenors(tenors: Sequence[str]) -> tuple[str, ...]:
    """The tenors as given, checked.

    At least one, each a tenor of :func:`tenor_years` above 0, in increasing order. Raises
    ValueError saying which is not."""
    if isinstance(tenors, str) or not tenors:
        raise ValueError(f"key-rate tenors are a list of one or more tenors, not {tenors!r}")
    years = [tenor_years(tenor) for tenor in tenors]
    if years[0] <= 0 or any(later <= earlier for earlier, later in zip(years, years[1:])):
        raise ValueError(f"key-rate tenors are above 0 and increase: {', '.join(tenors)}")
    return tuple(tenors)


def key_rate_weights(maturities: Sequence[float], tenors: Sequence[float]) -> np.ndarray:
    """The weight of each key rate (row) on each maturity (column), both in years.

    A triangle per tenor, 1 at its tenor, falling linearly to 0 at the tenors either side, flat
    beyond the first and the last. The weights at a maturity add up to 1.

    Examples
    --------
    >>> from vandrel_book.key_rates import key_rate_weights
    >>> key_rate_weights([0.1, 1.5, 4.0, 40.0], [1.0, 2.0, 5.0]).round(4).tolist()
    [[1.0, 0.5, 0.0, 0.0], [0.0, 0.5, 0.3333, 0.0], [0.0, 0.0, 0.6667, 1.0]]
    """
    corners = np.eye(len(tenors))
    return np.array([np.interp(maturities, tenors, corner) for corner in corners])


def maturity_labels(maturities: Sequence[dt.date], market_date: dt.date) -> list[str]:
    """Time to each maturity as a label, in whole months ("3M", "2Y4M", "10Y").

    In weeks under half a month; maturities that would share a label are named by their dates
    instead."""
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
    """``krd_<label>_unit`` per key rate, the per-unit key-rate columns of a valuation."""
    return [f"{COLUMN_PREFIX}{label}{UNIT}" for label in labels]


def money_columns(labels: Sequence[str]) -> list[str]:
    """``krd_<label>_money`` per key rate, the key-rate columns of the risk table."""
    return [f"{COLUMN_PREFIX}{label}{MONEY}" for label in labels]


def key_rate_columns(table: pd.DataFrame) -> list[str]:
    """The key-rate DV01 columns of a risk table, in the key rates' order.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table, or the market table of a run.

    Returns
    -------
    list[str]
        The ``krd_<key rate>_money`` columns, empty for a run without key rates.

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
    (10, ['krd_3M_money', 'krd_6M_money', 'krd_1Y_money'])

    The bond maturing in August 2030 (6.4 years) lies between the February 2029 and February 2031
    curve instruments (4.9 and 6.9 years), which the 5Y and 7Y key rates move most; its key-rate
    DV01s add up to its DV01:

    >>> krd = result.table.loc[0, columns]
    >>> krd[["krd_5Y_money", "krd_7Y_money", "krd_10Y_money"]].round(2).tolist()
    [146.52, 383.14, 0.0]
    >>> round(float(krd.sum()), 2), round(float(result.table.loc[0, "dv01_money"]), 2)
    (530.91, 530.91)
    """
    return [name for name in table.columns if name.startswith(COLUMN_PREFIX) and name.endswith(MONEY)]


class HedgeError(ValueError):
    """The book cannot be hedged in the instruments asked for.

    One is not a curve instrument or could not be valued, or their key-rate DV01s are linearly
    dependent.

    Raised by :func:`hedge_book` (and so :func:`~vandrel_book.run.run_book` with key rates), also when
    the risk table's key-rate columns are not the market table's.
    """


@dataclasses.dataclass(frozen=True)
class Hedge:
    """Key-rate DV01 of the positions chosen, the hedge and what remains.

    The positions are ``selection``, ``positions`` of them, with their parallel DV01
    ``dv01_money``.

    ``profile``: one row per key rate, indexed by its label: ``book_krd_money`` (the positions'),
    ``hedge_krd_money`` (the hedge's) and ``hedged_krd_money`` (both together: the residual).
    ``instruments``: one row per hedge instrument, indexed by its id: ``maturity_date`` and
    ``hedge_face_money`` (the face to hold; 0 where the book needs none). ``exact``: whether the
    hedge solved every key rate (as many independent hedge instruments as key rates) rather than
    by least squares; then each residual is within ``tolerance``, SOLVER_NOISE per unit of every
    face held, positions' and hedge's.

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
        As above, money per bp.
    instruments : pandas.DataFrame
        As above, faces money.
    exact : bool
        Solved exactly rather than by least squares.
    tolerance : float
        The bound on each ``hedged_krd_money`` of an exact hedge, money.
    """

    selection: str
    positions: int
    dv01_money: float
    profile: pd.DataFrame
    instruments: pd.DataFrame
    exact: bool
    tolerance: float

    def __repr__(self) -> str:
        return f"Hedge({self.describe()})"

    def _repr_html_(self) -> str:
        return (f"<div><p>{html.escape(self.describe())}</p>{self.instruments.to_html()}"
                f"{self.profile.to_html()}</div>")

    @property
    def residual_dv01_money(self) -> float:
        """The parallel DV01 left: the residual key-rate DV01s added up."""
        return float(self.profile["hedged_krd_money"].sum())

    def describe(self) -> str:
        """One line: whose key-rate DV01 was hedged, in how many instruments, and what remains.

        Returns
        -------
        str
            ``"<selection>: <n> positions, DV01 <d>, hedged in <k> instruments over <m> key rates
            <exactly|by least squares>, largest key-rate DV01 left <r> (<bound b | DV01 left s>)"``.
        """
        hedging = int(np.count_nonzero(self.instruments["hedge_face_money"]))
        left = self.profile["hedged_krd_money"].abs().max()
        how, rest = (("exactly", f"bound {self.tolerance:,.2g}") if self.exact else
                     ("by least squares", f"DV01 left {self.residual_dv01_money:,.2f}"))
        return (f"{self.selection}: {counted(self.positions, 'position')}, DV01 {self.dv01_money:,.2f}, hedged in "
                f"{counted(hedging, 'instrument')} over {counted(len(self.profile), 'key rate')} {how}, largest "
                f"key-rate DV01 left {left:,.3g} ({rest})")


def _chosen(table: pd.DataFrame, subset: tuple[str, str] | None) -> tuple[pd.DataFrame, str]:
    valued = table[table["error"].isna()]
    if subset is None:
        return valued, "the whole book"
    column, value = subset
    return valued[valued[column].astype(str).eq(value)], f"the positions with {column}={value}"


def default_hedge_instruments(market_table: pd.DataFrame, market_date: dt.date,
                              tenors: Sequence[str] = HEDGE_TENORS) -> list[str]:
    """The market's bonds nearest each tenor in time to maturity, each once, in the tenors' order.

    Times to maturity are ACT/365F years from the market date. These are what a run hedges key
    rates at tenors in by default.

    Parameters
    ----------
    market_table : pandas.DataFrame
        A run's ``market_table``.
    market_date : datetime.date
        The run's market date.
    tenors : Sequence[str], default HEDGE_TENORS
        The maturities to be nearest to.

    Returns
    -------
    list[str]
        The bonds' ids; none when the market has no bond that could be valued.

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> result = vb.run_book(vb.example_market_path(), vb.example_book(), dt.date(2024, 3, 28))
    >>> vb.default_hedge_instruments(result.market_table, dt.date(2024, 3, 28))
    ['T 4.500 07/15/26', 'T 2.625 02/15/29', 'T 4.000 02/15/34', 'T 4.125 08/15/53']
    """
    bonds = market_table[market_table["kind"].eq("bond") & market_table["error"].isna()]
    years = (pd.to_datetime(bonds["maturity_date"]) - pd.Timestamp(market_date)).dt.days.to_numpy() / 365
    chosen: list[str] = []
    for tenor in tenors:
        if len(bonds):
            nearest = bonds["position_id"].iloc[int(np.argmin(np.abs(years - tenor_years(tenor))))]
            chosen += [] if nearest in chosen else [nearest]
    return chosen


def hedge_book(table: pd.DataFrame, market_table: pd.DataFrame, subset: tuple[str, str] | None = None,
               instruments: Sequence[str] | None = None) -> Hedge:
    """The hedge of the valued positions of a risk table with key-rate columns.

    Of all of them, or of those whose ``subset`` column reads the value given, in curve
    instruments of ``market_table`` (the run's, valued at face 1). Raises HedgeError when they
    cannot hedge.

    The faces h of the hedge instruments minimise the sum over the key rates of
    ``(book_krd + sum_i h_i krd_i)**2``: exactly zero when they are as many as the key rates and
    independent, the least squares when fewer. Without ``instruments``, the key rates must be one per
    curve instrument (``key_rates="instruments"``): the book is hedged in every curve instrument it
    is exposed to (its key-rate DV01 there above :data:`SOLVER_NOISE` per unit of the gross face
    chosen), exactly.

    Parameters
    ----------
    table : pandas.DataFrame
        A risk table with key-rate columns (:attr:`BookResult.table <vandrel_book.run.BookResult.table>`
        of a run with key rates).
    market_table : pandas.DataFrame
        The same run's ``market_table``.
    subset : tuple[str, str], optional
        ``(column, value)``: only the positions whose column, as text, reads ``value``.
    instruments : Sequence[str], optional
        The ids of the curve instruments to hedge in (e.g. :func:`default_hedge_instruments`).

    Returns
    -------
    Hedge
        The book's profile, the hedge and what remains.

    Raises
    ------
    HedgeError
        When a hedge instrument is not a curve instrument or could not be valued, their key-rate
        DV01s are linearly dependent (more of them than key rates, among others), the key-rate
        columns are not the market table's, or no instruments are named for key rates at tenors.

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

    The run's hedge, in the bonds nearest 2, 5, 10 and 30 years, leaves most of the 7Y key rate:
    none of them is near 7 years, and the 10-year bond that moves with it a little moves with the
    10Y key rate far more.

    >>> round(float(result.hedge.profile.loc["7Y", "hedged_krd_money"]), 2)
    382.62

    In the bonds either side of the position, 4.9 and 6.9 years, little is left:

    >>> hedge = vb.hedge_book(result.table, result.market_table,
    ...                       instruments=["T 2.625 02/15/29", "T 4.250 02/28/31"])
    >>> hedge.instruments["hedge_face_money"].round(2).tolist()
    [-332058.68, -668330.3]
    >>> hedge.profile.round(2).loc["3Y":"10Y"]  # doctest: +NORMALIZE_WHITESPACE
              book_krd_money  hedge_krd_money  hedged_krd_money
    key_rate
    3Y                  0.74            -7.62             -6.88
    5Y                146.52          -146.13              0.40
    7Y                383.14          -383.16             -0.02
    10Y                 0.00             0.00              0.00
    >>> hedge.exact, round(hedge.residual_dv01_money, 2)
    (False, -5.99)
    """
    columns = key_rate_columns(table)
    missing = [name for name in columns if name not in market_table.columns]
    if missing or len(key_rate_columns(market_table)) != len(columns):
        raise HedgeError(f"the risk table's key-rate columns ({', '.join(columns)}) are not the market table's "
                         f"({', '.join(key_rate_columns(market_table))})")
    chosen, selection = _chosen(table, subset)
    book = chosen[columns].sum().to_numpy()
    gross_face = float(chosen["face_money"].abs().sum())
    curve = market_table.sort_values("maturity_date", kind="stable").reset_index(drop=True)
    if instruments is None:
        if len(curve) != len(columns):
            raise HedgeError(f"{len(columns)} key rates for {len(curve)} curve instruments: name the instruments "
                             "to hedge key rates at tenors in (default_hedge_instruments)")
        # A key rate per curve instrument: each hedged by its own instrument, where the book is exposed.
        solved = np.abs(book) > SOLVER_NOISE * gross_face
        hedging = curve.loc[solved]
    else:
        solved = np.ones(len(columns), dtype=bool)
        hedging = _hedge_instruments(curve, instruments)
    faces = _solve(hedging, np.asarray(columns)[solved], book[solved]) if solved.any() else np.zeros(0)
    hedge = hedging[columns].to_numpy(dtype=float).T @ faces if len(faces) else np.zeros(len(columns))
    labels = [name.removeprefix(COLUMN_PREFIX).removesuffix(MONEY) for name in columns]
    profile = pd.DataFrame({"book_krd_money": book, "hedge_krd_money": hedge, "hedged_krd_money": book + hedge},
                           index=pd.Index(labels, name="key_rate"))
    held = pd.DataFrame({"maturity_date": hedging["maturity_date"].to_numpy(), "hedge_face_money": faces},
                        index=pd.Index(hedging["position_id"].to_numpy(), name="instrument_id"))
    bound = SOLVER_NOISE * (gross_face + float(np.abs(faces).sum()))
    return Hedge(selection, len(chosen), float(chosen["dv01_money"].sum()), profile, held,
                 len(held) == int(solved.sum()), bound)


def _hedge_instruments(curve: pd.DataFrame, ids: Sequence[str]) -> pd.DataFrame:
    """The rows of the hedge instruments, in the order asked; HedgeError for an id the market lacks."""
    unknown = [name for name in ids if name not in set(curve["position_id"])]
    if unknown or not len(ids):
        raise HedgeError(f"the hedge instruments are curve instruments, one or more: not {', '.join(unknown) or 'none'}")
    return curve.set_index("position_id", drop=False).loc[list(ids)]


def _solve(instruments: pd.DataFrame, columns: np.ndarray, book: np.ndarray) -> np.ndarray:
    """Faces h of the instruments minimising sum_k (book_k + sum_i h_i * krd_i,k)**2."""
    failed = instruments[instruments["error"].notna()]
    if len(failed):
        raise HedgeError(f"the hedge needs {', '.join(failed['position_id'])}, which could not be valued: "
                         f"{failed['error'].iloc[0]}")
    matrix = instruments[list(columns)].to_numpy(dtype=float)
    if np.linalg.matrix_rank(matrix) < len(matrix):
        raise HedgeError(f"the key-rate DV01s of the hedge instruments {', '.join(instruments['position_id'])} "
                         "are linearly dependent: no single hedge in them is best")
    if len(matrix) == len(columns):
        return np.linalg.solve(matrix.T, -book)
    return np.linalg.lstsq(matrix.T, -book, rcond=None)[0]
