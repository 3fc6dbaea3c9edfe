"""Valuation of one partition of the book by the batch engine, against the day's market as arrays.

``value_partition`` is a pure function of its arguments: each instrument's figures depend on its
terms and the market alone, so a retried task, another worker, another partitioning, any number of
threads or the in-process run give the same table, bit for bit. Positions holding the same
instrument share one valuation of it at unit face; money figures are then the per-unit figures
times each face, in the order the library itself multiplies them.

The per-unit figures come from the engine (``vandrel_book._engine``), which values the instruments'
terms as columns on native threads with the interpreter released: the instruments' own methods and
the library's valuation arithmetic over the calibrated curves. To add figures: per-unit ones in
the engine (and ``UNIT_FIGURES``), money ones in ``position_table`` (and ``TABLE_COLUMNS``).
"""

from __future__ import annotations

import dataclasses
import datetime as dt
import os

import numpy as np
import pandas as pd

from . import _engine, key_rates
from .instruments import instrument_columns
from .market import MarketData, error_text

TABLE_COLUMNS: dict[str, str] = {
    "position_id": "the position's identifier",
    "instrument_id": "the instrument's identifier (a market id, or the position's own)",
    "kind": "bill or bond",
    "maturity_date": "maturity date",
    "coupon_dec": "annual coupon rate, decimal (0 for a bill)",
    "face_money": "face amount, money; negative for a short position",
    "clean_price_unit": "clean price per unit of face (a bill's price)",
    "dirty_price_unit": "dirty price (clean price and accrued interest) per unit of face, at settlement",
    "yield_dec": "yield, decimal, by the instrument's convention: a bond's the library's Bond._yield (STREET, "
                 "SIMPLE_YIELD or CURRENT_YIELD), the same figure; a bill's the Treasury's investment rate "
                 "(bond-equivalent yield) on the days from settlement, where Bill._yield counts them from the "
                 "market date",
    "accrued_money": "accrued interest at settlement, money at the position's face",
    "market_value_money": "dirty price times face, money",
    "z_spread_bp": "z-spread, bp: the constant spread s on the zero curve's continuously compounded rates at which "
                   "the flows are worth the dirty price, sum(amount df(t) exp(-s t)) = P, t in ACT/365F years from "
                   "the market date; above 0 cheap to the curve, below 0 rich (not _z_spread x 1e4, a spread "
                   "added to discount factors, below 0 when cheap)",
    "nss_yield_dec": "yield of the price the fitted NSS curve gives the instrument, decimal",
    "nss_spread_bp": "yield_dec minus nss_yield_dec, bp: above 0 cheap to the fitted curve, below 0 rich",
    "duration_years": "duration over the zero curve's +1 bp and -1 bp parallel shifts (the curve instruments' "
                      "rates moved, the curve rebuilt), z-spread held: (V_dn - V_up) / (2e-4 P), P the dirty "
                      "price, years (_duration divides by the clean price and holds its own spread)",
    "convexity_years2": "full convexity over the same shifts, (1/P) d2P/dy2: (V_dn - 2 P + V_up) / (1e-8 P), years "
                        "squared (twice _convexity, which also divides by the clean price)",
    "dv01_money": "value of 1 bp over the zero curve, (V_dn - V_up) / 2 = duration x P x 1e-4, money at the "
                  "position's face; negative for a short (_dv01's formula, with this z-spread held)",
    "modified_duration_years": "modified duration of the instrument's own yield y (yield_dec), -(dP/dy) / P, P "
                               "the dirty price as its convention prices y, years; analytic (no library method)",
    "yield_convexity_years2": "convexity of its own yield, (d2P/dy2) / P, years squared",
    "yield_dv01_money": "value lost when its own yield rises by 1 bp, to second order: -(dP/dy 1e-4 + d2P/dy2 "
                        "1e-8 / 2), money at the position's face; negative for a short. One-sided: below "
                        "dv01_money, a central difference, by about convexity x P x 1e-8 / 2 when both durations "
                        "agree",
    "error": "why the position could not be valued (the reason, then the library's notes); missing (None) if valued",
}
"""The columns of the risk table, in order, with what each holds.

The unit is in each name: ``_unit`` per unit of face, ``_money`` money at the position's face,
``_dec`` a decimal fraction, ``_bp`` basis points, ``_years`` years. A position that cannot be valued
has NaN figures and its reason in ``error``. With key rates, ``krd_<key rate>_money`` columns (one
per key rate: ``krd_3M_money`` ... ``krd_30Y_money`` at the fixed tenors, or one per curve instrument
named by its time to maturity; see :mod:`vandrel_book.key_rates`) come before ``error``: key-rate
DV01s, money at the position's face, adding up to ``dv01_money`` within
``SUM_RELATIVE_TOLERANCE * |dv01_money| + (key rates + 1) * SOLVER_NOISE * |face|``.

Where the library's per-instrument methods (``vandrel.rates.Bill`` and ``Bond``) give a figure of
the same name, the description says how this one relates to it: prices, accrued interest and a
bond's yield are theirs, the same bits; the z-spread, the curve risk and a bill's yield are the
market's standard definitions instead.

Examples
--------
>>> from vandrel_book import TABLE_COLUMNS
>>> list(TABLE_COLUMNS)[-5:]
['dv01_money', 'modified_duration_years', 'yield_convexity_years2', 'yield_dv01_money', 'error']
"""

# The columns that describe the position rather than value it; the others are figures.
DESCRIPTIVE = ["position_id", "instrument_id", "kind", "maturity_date", "coupon_dec", "face_money", "error"]
# What position_table takes from the positions; their other columns are the book's own.
_POSITION_KEYS = ["position_id", "instrument_id", "face", "instrument"]
SCENARIO_PREFIX = "scenario_pnl_"
NSS_FIGURES = ["nss_yield_dec", "nss_spread_bp"]
UNIT_FIGURES = ["clean_price_unit", "dirty_price_unit", "accrued_unit", "yield_dec", "z_spread_bp",
                "nss_yield_dec", "nss_spread_bp", "duration_years", "convexity_years2", "dv01_unit",
                "modified_duration_years", "yield_convexity_years2", "yield_dv01_unit"]


@dataclasses.dataclass(frozen=True)
class Partition:
    """Positions and the instruments they hold, valued together.

    The positions' columns are position_id, instrument_id, face and instrument; the instruments'
    are TERMS, indexed by the ``instrument`` key.

    Made by :func:`~vandrel_book.run.partitions`; valued by :func:`value_partition`.

    Parameters
    ----------
    positions : pandas.DataFrame
        A slice of :attr:`Book.positions <vandrel_book.schema.Book.positions>`.
    instruments : pandas.DataFrame
        The rows of :attr:`Book.instruments <vandrel_book.schema.Book.instruments>` those positions
        hold.
    """

    positions: pd.DataFrame
    instruments: pd.DataFrame


def available_cores() -> int:
    """The cores this process may run on."""
    return len(os.sched_getaffinity(0))


def engine_columns(instruments: pd.DataFrame, data: MarketData) -> tuple[dict[str, np.ndarray], list[str]]:
    """The instruments' terms as the engine's columns, with the tenors those columns index.

    The tenors are those the ``settlement_lag`` and ``frequency`` columns index; calendars index
    ``sorted(data.calendars)``."""
    return instrument_columns(instruments, sorted(data.calendars))


def calendar_rules(data: MarketData) -> list[tuple[str, np.ndarray, list[int]]]:
    """The market's calendars as the engine takes them, in the order of their names."""
    return [(name, holidays, list(weekend)) for name, (holidays, weekend) in sorted(data.calendars.items())]


def scenario_columns(scenarios: int) -> list[str]:
    """The per-unit scenario P&L columns of a valuation, one per scenario in order."""
    return [f"{SCENARIO_PREFIX}{index}{key_rates.UNIT}" for index in range(scenarios)]


def unit_table(instruments: pd.DataFrame, data: MarketData, threads: int) -> pd.DataFrame:
    """The per-unit figures of each instrument, valued by the engine on ``threads`` threads.

    UNIT_FIGURES (with the key-rate and scenario ones, if any) and ``error`` per instrument, indexed
    as ``instruments``."""
    columns, tenors = engine_columns(instruments, data)
    figures, by_key_rate, by_scenario, failures = _engine.value_instruments(
        columns, len(instruments), sorted(data.calendars), tenors, calendar_rules(data),
        int((data.market_date - dt.date(1970, 1, 1)).days), data.days, data.discount_factors, data.interpolation,
        len(data.key_rate_labels), data.nss_parameters, data.nss_discounting, threads, len(data.scenario_names))
    table = pd.DataFrame({name: figures[name] for name in UNIT_FIGURES}, index=instruments.index)
    table[key_rates.unit_columns(data.key_rate_labels)] = by_key_rate
    table[scenario_columns(len(data.scenario_names))] = by_scenario
    errors = np.full(len(instruments), None, dtype=object)
    for row, exc in failures:
        errors[row] = error_text(exc)
    # Object, not text, so that a valued row's error is None whether or not another row failed.
    table["error"] = pd.Series(errors, index=instruments.index, dtype=object)
    return table


def position_table(positions: pd.DataFrame, instruments: pd.DataFrame, units: pd.DataFrame) -> pd.DataFrame:
    """The risk table's rows of the positions, from their instruments' figures.

    TABLE_COLUMNS (and the key-rate columns of ``units``) per position: terms and per-unit figures
    of its instrument, money figures at its face."""
    # Each position's row in the per-unit and terms tables, taken column by column.
    unit_rows = units.index.get_indexer(positions["instrument"].to_numpy())
    term_rows = instruments.index.get_indexer(positions["instrument"].to_numpy())
    face = positions["face"].to_numpy(dtype=float)

    def per_unit(name: str) -> np.ndarray:
        return units[name].to_numpy(dtype=float)[unit_rows]

    def term(name: str) -> np.ndarray:
        return instruments[name].to_numpy()[term_rows]

    key_rate_units = [name for name in units.columns if name.startswith(key_rates.COLUMN_PREFIX)]
    columns = {
        "position_id": positions["position_id"].to_numpy(),
        "instrument_id": positions["instrument_id"].to_numpy(),
        "kind": term("kind"),
        "maturity_date": term("maturity_date"),
        "coupon_dec": term("coupon").astype(float),
        "face_money": face,
        "clean_price_unit": per_unit("clean_price_unit"),
        "dirty_price_unit": per_unit("dirty_price_unit"),
        "yield_dec": per_unit("yield_dec"),
        # The library's money figures are its per-unit ones times the face, in this order.
        "accrued_money": per_unit("accrued_unit") * face,
        "market_value_money": per_unit("dirty_price_unit") * face,
        "z_spread_bp": per_unit("z_spread_bp"),
        "nss_yield_dec": per_unit("nss_yield_dec"),
        "nss_spread_bp": per_unit("nss_spread_bp"),
        "duration_years": per_unit("duration_years"),
        "convexity_years2": per_unit("convexity_years2"),
        "dv01_money": per_unit("dv01_unit") * face,
        "modified_duration_years": per_unit("modified_duration_years"),
        "yield_convexity_years2": per_unit("yield_convexity_years2"),
        "yield_dv01_money": per_unit("yield_dv01_unit") * face,
        **{name.removesuffix(key_rates.UNIT) + key_rates.MONEY: per_unit(name) * face for name in key_rate_units},
        # Object, so that a valued position's error stays None.
        "error": pd.Series(units["error"].to_numpy(dtype=object)[unit_rows], index=positions.index, dtype=object),
        **{name: positions[name] for name in book_columns(positions)},
    }
    return pd.DataFrame(columns, index=positions.index)


def book_columns(positions: pd.DataFrame) -> list[str]:
    """The book's own columns of its positions, in order.

    Of :attr:`Book.positions <vandrel_book.schema.Book.positions>`: those the risk table carries
    after its own."""
    return [name for name in positions.columns if name not in _POSITION_KEYS]


def own_columns(table: pd.DataFrame) -> list[str]:
    """The book's own columns of a risk table, in order."""
    return [name for name in table.columns if name not in TABLE_COLUMNS and not name.startswith(key_rates.COLUMN_PREFIX)]


def scenario_units(positions: pd.DataFrame, units: pd.DataFrame) -> np.ndarray:
    """Each position's per-unit P&L in each scenario (rows x scenarios), from its instrument's."""
    names = [name for name in units.columns if name.startswith(SCENARIO_PREFIX)]
    return units[names].to_numpy(dtype=float)[units.index.get_indexer(positions["instrument"].to_numpy())]


def value_partition(data: MarketData, partition: Partition, threads: int | None = None) -> pd.DataFrame:
    """The risk table of a partition, each instrument it holds valued once by the batch engine.

    A pure function of its arguments: the same positions give the same table, bit for bit, in any
    process, partition or number of threads. Each instrument is valued at unit face (price, yield,
    z-spread over the zero curve, duration and convexity over its +-1 bp shocked copies, key-rate
    DV01s over its rebuilds, the yield of the NSS model's price); money figures are the per-unit
    ones times each position's face. An instrument that cannot be valued leaves its positions with
    NaN figures and the reason in ``error``; it does not raise. So does a position with a figure
    that comes out infinite or NaN, whatever the cause (the error names the figures); without an
    NSS fit, only the NSS figures are NaN, on every row.

    Parameters
    ----------
    data : MarketData
        The run's market (:func:`~vandrel_book.market.market_data`).
    partition : Partition
        The positions to value.
    threads : int, optional
        Native threads to value on; by default the cores this process may use.

    Returns
    -------
    pandas.DataFrame
        One row per position, in the partition's order, with the columns of :data:`TABLE_COLUMNS` (and
        the key-rate columns when the market carries key-rate rebuilds).

    Examples
    --------
    >>> import datetime as dt
    >>> import vandrel_book as vb
    >>> MARKET, BOOK = vb.example_market_path(), vb.example_book()
    >>> market, checked = vb.load_inputs(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> curves, fit = vb.build_curves(market, vb.evaluation_context(market, checked, dt.date(2024, 3, 28)))
    >>> first, second = vb.partitions(checked, 2)
    >>> table = vb.value_partition(vb.market_data(curves), first)
    >>> table[["position_id", "kind", "clean_price_unit", "yield_dec", "dv01_money"]].round(6)
      position_id  kind  clean_price_unit  yield_dec  dv01_money
    0          P1  bond          0.983984   0.041993  793.988415
    1          P2  bill          0.974536   0.053580  247.222222
    """
    units = unit_table(partition.instruments, data, available_cores() if threads is None else threads)
    return book_table(partition.positions, partition.instruments, units, data)


def book_table(positions: pd.DataFrame, instruments: pd.DataFrame, units: pd.DataFrame, data: MarketData
               ) -> pd.DataFrame:
    """The risk table of these positions from the per-unit figures of the instruments they hold."""
    # A money figure that overflows becomes its row's error, below, rather than a warning.
    with np.errstate(over="ignore", invalid="ignore"):
        table = position_table(positions, instruments, units)
    # Without an NSS fit, its figures are missing on every row: that says nothing of the position.
    return _refuse_non_finite(table, NSS_FIGURES if data.nss_parameters is None else [])


def _refuse_non_finite(table: pd.DataFrame, exempt: list[str]) -> pd.DataFrame:
    """The table with each valued row that has a figure (but those exempt) that is not finite turned
    into a row that could not be valued: no figures, and an error naming the figures, whatever gave them."""
    figures = [name for name in table.columns if name not in DESCRIPTIVE
               and (name in TABLE_COLUMNS or name.startswith(key_rates.COLUMN_PREFIX))]
    checked = [name for name in figures if name not in exempt]
    valued = table["error"].isna().to_numpy()
    bad = {name: ~np.isfinite(table[name].to_numpy(dtype=float)) & valued for name in checked}
    rows = np.flatnonzero(np.logical_or.reduce(list(bad.values()))) if bad else np.array([], dtype=int)
    if len(rows) == 0:
        return table
    errors = ["the valuation gave non-finite figures: " + ", ".join(
        f"{name} {table[name].iloc[row]}" for name in checked if bad[name][row]) for row in rows]
    table = table.copy()
    table.iloc[rows, [table.columns.get_loc(name) for name in figures]] = np.nan
    table.iloc[rows, table.columns.get_loc("error")] = errors
    return table
