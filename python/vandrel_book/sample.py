"""The example market shipped with the package, and generated books on it.

The books are for examples, tests and benchmarks: the same seed gives the same book.

Positions hold either a market instrument (by id, a few with a mark of their own) or an off-the-run
bill or bond of a generated pool, given by its terms and quoted near the market: the yields of the
market's instruments interpolated by maturity plus a few basis points of noise. Two bonds of the pool
have already matured (positions not yet taken off the book), so that a large book shows positions
that cannot be valued.
"""

from __future__ import annotations

import datetime as dt
import pathlib

import numpy as np
import pandas as pd

from vandrel import core, rates

from .calendars import holiday_calendars
from .market import CALIBRATION, make_instrument
from .schema import Market, TableSource, check_market, read_table

BOND_TERMS_YEARS = np.array([2, 3, 5, 7, 10, 20, 30])
BILL_TERMS_WEEKS = np.array([4, 8, 13, 17, 26, 52])
MATURED = 2
_DAY = np.timedelta64(1, "D")
_EXAMPLE_MARKET = "ust_2024-03-28.csv"


def example_market_path() -> pathlib.Path:
    """The example market snapshot shipped with the package, a CSV file in the market schema.

    25 curve instruments of a Treasury-like market on Thursday 28 March 2024 (the day before Good
    Friday) in US Treasury conventions: 6 ACT/360 bills and 19 semi-annual ACT/ACT ICMA bonds out to
    2053 (coupon dates stepped back from the maturity) on the ``US-GOVT`` calendar, settling T+1;
    the bills quoted by their discount rate, the bonds by their yield or clean price.

    Returns
    -------
    pathlib.Path
        The file inside the installed package, to read or to pass as ``--market`` to
        ``vandrel-risk``.

    Examples
    --------
    >>> import vandrel_book as vb
    >>> vb.example_market_path().name
    'ust_2024-03-28.csv'
    """
    return pathlib.Path(__file__).with_name("data") / _EXAMPLE_MARKET


def example_market() -> pd.DataFrame:
    """The example market snapshot (:func:`example_market_path`) as a DataFrame.

    Returns
    -------
    pandas.DataFrame
        One row per curve instrument, in the file's order: the dates as datetimes, the coupon,
        quote and frequency as numbers (NaN where a bill has none), the rest as text. It can be
        given to :func:`run_book` as the market.

    Examples
    --------
    >>> import vandrel_book as vb
    >>> market = vb.example_market()
    >>> market[["id", "kind", "maturity_date", "coupon", "quote", "quote_type"]].iloc[[0, 6, 24]]
                      id  kind maturity_date   coupon     quote   quote_type
    0         B 04/25/24  bill    2024-04-25      NaN  0.052700         RATE
    6   T 2.125 05/15/25  bond    2025-05-15  0.02125  0.049800         RATE
    24  T 4.125 08/15/53  bond    2053-08-15  0.04125  0.962891  CLEAN_PRICE
    """
    return pd.read_csv(example_market_path(), parse_dates=["issue_date", "dated_date", "maturity_date"])


def example_book() -> pd.DataFrame:
    """Three positions on the example market, in the book schema.

    The examples of the documentation start from them, on :func:`example_market_path`: a million
    of its ten-year bond, five million of its six-month bill and a short of 200,000 of the bond.

    Returns
    -------
    pandas.DataFrame
        ``position_id`` (``P1`` to ``P3``), ``instrument_id`` and ``face``.

    Examples
    --------
    >>> import vandrel_book as vb
    >>> vb.example_book()
      position_id     instrument_id       face
    0          P1  T 4.000 02/15/34  1000000.0
    1          P2        B 09/26/24  5000000.0
    2          P3  T 4.000 02/15/34  -200000.0
    """
    return pd.DataFrame({"position_id": ["P1", "P2", "P3"],
                         "instrument_id": ["T 4.000 02/15/34", "B 09/26/24", "T 4.000 02/15/34"],
                         "face": [1e6, 5e6, -2e5]})


def _market(market: TableSource, market_date: dt.date) -> Market:
    checked, problems = check_market(*read_table(market, "market"), market_date)
    if problems:
        raise ValueError(f"the market cannot be used: {problems[0]}")
    return checked


def _market_yields(market: Market, market_date: dt.date) -> tuple[np.ndarray, np.ndarray]:
    """(years to maturity, yield) of the market's instruments, in maturity order."""
    names = set(market.instruments["calendar"])
    last = market.instruments["maturity_date"].max().year + 1
    ctx = core.EvaluationContext(market_date, holiday_calendars(names, market_date.year, last), CALIBRATION,
                                 rates.BondRefDataConfig({}, {}))
    rows = market.instruments.sort_values("maturity_date")
    years = ((rows["maturity_date"] - pd.Timestamp(market_date)) / _DAY).to_numpy(dtype=float) / 365.25
    # A bill's own yield counts days from the market date; its discount rate is what bills are quoted by.
    yields = [terms["quote"] if terms["kind"] == "bill" else make_instrument(terms)._yield(ctx)
              for terms in rows.to_dict("records")]
    return years, np.asarray(yields)


def _pool(market_years: np.ndarray, market_yields: np.ndarray, size: int, market_date: dt.date,
          rng: np.random.Generator) -> pd.DataFrame:
    """Off-the-run instruments: about one in six a bill."""
    today = np.datetime64(market_date, "D")
    bill = rng.random(size) < 1 / 6
    days = np.where(bill, rng.integers(7, 365, size), rng.integers(60, 30 * 365, size))
    maturity = today + days * _DAY
    bill_weeks = BILL_TERMS_WEEKS[np.minimum(np.searchsorted(BILL_TERMS_WEEKS * 7, days), len(BILL_TERMS_WEEKS) - 1)]
    # The shortest original term that reaches the maturity, or the next one.
    term = np.minimum(np.searchsorted(BOND_TERMS_YEARS * 365, days) + rng.integers(0, 2, size),
                      len(BOND_TERMS_YEARS) - 1)
    bond_months = (BOND_TERMS_YEARS[term] * 12).astype("timedelta64[M]")
    issue = np.where(bill, maturity - bill_weeks * 7 * _DAY,
                     (maturity.astype("datetime64[M]") - bond_months).astype("datetime64[D]")
                     + (maturity - maturity.astype("datetime64[M]").astype("datetime64[D]")))
    level = np.interp(days / 365.25, market_years, market_yields)
    quote = np.round(level + rng.normal(0.0, 0.0003, size), 5)
    coupon = np.round(rng.uniform(0.005, 0.055, size) * 800) / 800
    # The last ones are bonds that matured a few days and a few weeks ago.
    matured = np.arange(size) >= size - MATURED
    bill &= ~matured
    maturity = np.where(matured, today - np.array([3, 40])[np.arange(size) % 2] * _DAY, maturity)
    issue = np.where(matured, today - 3650 * _DAY, issue)
    coupon = np.where(matured, 0.02, coupon)
    return pd.DataFrame({
        "instrument_id": [f"{'BILL' if b else 'BOND'}{n:06d}" for n, b in enumerate(bill)],
        "kind": np.where(bill, "bill", "bond"), "issue_date": issue,
        "dated_date": np.where(bill, np.datetime64("NaT", "D"), issue), "maturity_date": maturity,
        "coupon": np.where(bill, np.nan, coupon), "quote": quote, "quote_type": "RATE",
        "day_count": np.where(bill, "ACT_360", "ACT_ACT_ICMA"), "frequency": np.where(bill, np.nan, 2.0),
        "coupon_dates": np.where(bill, "", "BACKWARD"), "calendar": "US-GOVT", "settlement_lag": "T+1"})


def generate_book(market: TableSource, market_date: dt.date, positions: int, *, seed: int = 20240328,
                  pool: int = 2000, market_share: float = 0.4) -> pd.DataFrame:
    """A book of the given number of positions in the book schema.

    It holds ``pool`` off-the-run instruments (two of them matured), and ``market_share`` of its
    positions are on market instruments.

    Positions on market instruments name them by id (about 1 % with a mark of their own: a rate moved
    by about 1 bp or a price by about 0.001). Off-the-run positions give their terms in US Treasury
    conventions: semi-annual ACT/ACT ICMA bonds with coupon dates stepped back from the maturity, or
    ACT/360 bills, of the ``US-GOVT`` calendar settling T+1, quoted by ``RATE`` near the market's
    yields. Faces are log-normal around 2 million in whole thousands,
    about 15 % of them short. The same arguments give the same book.

    Parameters
    ----------
    market : str, pathlib.Path or pandas.DataFrame
        The market snapshot the book is drawn around.
    market_date : datetime.date
        The valuation date.
    positions : int
        Positions to draw.
    seed : int, default 20240328
        Seed of the random generator.
    pool : int, default 2000
        Off-the-run instruments to draw from (3 at the least, whatever is asked).
    market_share : float, default 0.4
        Expected share of positions on market instruments.

    Returns
    -------
    pandas.DataFrame
        ``position_id`` (``P0000000`` ...), ``face`` and the book's instrument columns
        (``instrument_id``, then ``kind`` ... ``settlement_lag``, blank for market instruments).

    Raises
    ------
    ValueError
        ``"the market cannot be used: <first problem>"`` when the market has problems.

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET = vb.example_market_path()
    >>> book = vb.generate_book(MARKET, dt.date(2024, 3, 28), 6, pool=20)
    >>> book[["position_id", "instrument_id", "face", "kind", "maturity_date", "quote"]]
      position_id instrument_id        face  kind maturity_date    quote
    0    P0000000    B 06/27/24  -8179000.0   NaN           NaT      NaN
    1    P0000001    BOND000001    -92000.0  bond    2053-05-23  0.04351
    2    P0000002    BOND000005   -244000.0  bond    2053-08-10  0.04352
    3    P0000003    B 09/26/24   1000000.0   NaN           NaT      NaN
    4    P0000004    BILL000015   1917000.0  bill    2024-06-24  0.05221
    5    P0000005    BILL000015  15656000.0  bill    2024-06-24  0.05221
    """
    rng = np.random.default_rng(seed)
    checked = _market(market, market_date)
    years, yields = _market_yields(checked, market_date)
    off_the_run = _pool(years, yields, max(pool, MATURED + 1), market_date, rng)
    on_market = rng.random(positions) < market_share
    held = off_the_run.iloc[rng.integers(0, len(off_the_run), positions)].reset_index(drop=True)
    terms = [column for column in held.columns if column != "instrument_id"]
    held.loc[on_market, terms] = None
    held.loc[on_market, "instrument_id"] = checked.instruments["id"].to_numpy()[
        rng.integers(0, len(checked.instruments), on_market.sum())]
    # A few positions on market instruments carry a mark of their own.
    marked = on_market & (rng.random(positions) < 0.01)
    market_quotes = checked.instruments.set_index("id").loc[held.loc[marked, "instrument_id"]]
    held.loc[marked, "quote_type"] = market_quotes["quote_type"].to_numpy()
    held.loc[marked, "quote"] = np.where(market_quotes["quote_type"].eq("RATE"), 0.0001, 0.001) * rng.normal(
        0.0, 1.0, marked.sum()) + market_quotes["quote"].to_numpy()
    size = np.round(np.exp(rng.normal(np.log(2e6), 1.0, positions)) / 1000).clip(min=1) * 1000
    face = np.where(rng.random(positions) < 0.15, -size, size)
    book = pd.DataFrame({"position_id": [f"P{n:07d}" for n in range(positions)], "face": face})
    return pd.concat([book, held], axis=1)
