"""Valuation of one partition of the book on a fresh copy of the shipped curves.

``value_partition`` is a pure function of its arguments: a retried task, another worker or the
in-process run give the same table, bit for bit. Positions holding the same instrument share one
valuation of it at unit face; money figures are then the per-unit figures times each face, in the
order the library itself multiplies them.

To add figures: per-unit ones in ``instrument_figures`` (and ``UNIT_FIGURES``), money ones in
``position_table`` (and ``TABLE_COLUMNS``). Key-rate DV01s, when the curves carry their key-rate
rebuilds, come in both as one column per curve instrument (``key_rates``).
"""

from __future__ import annotations

import dataclasses
import datetime as dt
import math
from collections.abc import Mapping
from typing import Any

import numpy as np
import pandas as pd

from vandrel import core, rates

from . import key_rates
from .market import Curves, Instrument, error_text, make_instrument, nss_model_price
from .schema import TERMS

TABLE_COLUMNS: dict[str, str] = {
    "position_id": "the position's identifier",
    "instrument_id": "the instrument's identifier (a market id, or the position's own)",
    "kind": "bill or bond",
    "maturity_date": "maturity date",
    "coupon_dec": "annual coupon rate, decimal (0 for a bill)",
    "face_money": "face amount, money; negative for a short position",
    "clean_price_unit": "clean price per unit of face (a bill's price)",
    "dirty_price_unit": "dirty price (clean price and accrued interest) per unit of face, at settlement",
    "yield_dec": "yield, decimal, by the instrument's convention (a bill's bond-equivalent yield, on days from "
                 "the market date as the library counts them)",
    "accrued_money": "accrued interest at settlement, money at the position's face",
    "market_value_money": "dirty price times face, money",
    "z_spread_bp": "z-spread over the zero curve, bp (the library's: a spread added to its discount factors)",
    "nss_yield_dec": "yield of the price the fitted NSS curve gives the instrument, decimal",
    "nss_spread_bp": "yield_dec minus nss_yield_dec, bp: above 0 cheap to the fitted curve, below 0 rich",
    "duration_years": "duration over 1 bp parallel shifts of the zero curve quotes, z-spread held, years",
    "convexity_years2": "convexity over the same shifts, years squared",
    "dv01_money": "value of 1 bp over the zero curve at the position's face, money; negative for a short",
    "error": "why the position could not be valued (message, then the library's notes); empty if valued",
}
"""The columns of the risk table, in order, with what each holds.

The unit is in each name: ``_unit`` per unit of face, ``_money`` money at the position's face,
``_dec`` a decimal fraction, ``_bp`` basis points, ``_years`` years. A position that cannot be valued
has NaN figures and its reason in ``error``. With key rates, ``krd_<maturity>_money`` columns (one
per curve instrument, see :mod:`vandrel_book.key_rates`) come before ``error``.

Examples
--------
>>> from vandrel_book import TABLE_COLUMNS
>>> print(TABLE_COLUMNS["dv01_money"])
value of 1 bp over the zero curve at the position's face, money; negative for a short
"""

# The columns that describe the position rather than value it; the others are figures.
DESCRIPTIVE = ["position_id", "instrument_id", "kind", "maturity_date", "coupon_dec", "face_money", "error"]
NSS_FIGURES = ["nss_yield_dec", "nss_spread_bp"]
UNIT_FIGURES = ["clean_price_unit", "dirty_price_unit", "accrued_unit", "yield_dec", "z_spread_bp",
                "nss_yield_dec", "nss_spread_bp", "duration_years", "convexity_years2"]
_BP = 1e4


@dataclasses.dataclass(frozen=True)
class Partition:
    """Positions (position_id, instrument_id, face, instrument) and the instruments they hold (TERMS
    indexed by the ``instrument`` key).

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


def instrument_figures(terms: Mapping[str, Any], curves: Curves, nss: rates.NielsonSiegelSvenssonModel | None
                       ) -> dict[str, float]:
    """The per-unit figures of the instrument of these terms, at unit face, always asked in this
    order (a zero curve's answers depend on the questions before)."""
    ctx = curves.ctx
    inst = make_instrument(terms)
    if isinstance(inst, rates.Bill):
        dirty = clean = inst._price(ctx)
        accrued = 0.0
    else:
        dirty, clean, accrued = inst._dirty_price(ctx), inst._clean_price(ctx), inst._accrued_interests(ctx)
    market_yield = inst._yield(ctx)
    z_spread = inst._z_spread(ctx, curves.zero)
    duration = inst._duration(curves.risk, ctx)
    convexity = inst._convexity(curves.risk, ctx)
    by_key_rate = {} if curves.key_rates is None else curves.key_rates.unit_figures(inst, z_spread, ctx)
    nss_yield = math.nan if nss is None else _nss_yield(inst, nss, ctx)
    return {"clean_price_unit": clean, "dirty_price_unit": dirty, "accrued_unit": accrued, "yield_dec": market_yield,
            "z_spread_bp": _BP * z_spread, "nss_yield_dec": nss_yield,
            "nss_spread_bp": _BP * (market_yield - nss_yield),
            "duration_years": duration, "convexity_years2": convexity, **by_key_rate}


def _nss_yield(inst: Instrument, nss: rates.NielsonSiegelSvenssonModel, ctx: core.EvaluationContext) -> float:
    """The yield, by the instrument's own convention, of the price the fitted model gives it. The
    instrument is re-quoted at that price: asked last, it has nothing else to answer."""
    model_price = nss_model_price(inst, nss, ctx)
    inst._set_quote(model_price, rates.QuoteType.PRICE if isinstance(inst, rates.Bill) else rates.QuoteType.DIRTY_PRICE)
    return inst._yield(ctx)


def unit_table(instruments: pd.DataFrame, order: np.ndarray, curves: Curves) -> pd.DataFrame:
    """UNIT_FIGURES (with the key-rate ones, if any) and ``error`` per instrument key, valued in the
    order given."""
    nss = None if curves.nss is None else curves.nss._get_model()
    rows = instruments.loc[order, TERMS]
    columns = [rows[name].tolist() for name in TERMS]
    if curves.key_rates is not None:
        curves.key_rates.ask(_flow_dates(rows, curves.ctx), curves.ctx)
    figures, errors = {}, {}
    for key, values in zip(order, zip(*columns)):
        try:
            figures[key] = instrument_figures(dict(zip(TERMS, values)), curves, nss)
        except Exception as exc:  # noqa: BLE001 - a failure stays with the positions of its instrument
            errors[key] = error_text(exc)
    names = UNIT_FIGURES + ([] if curves.key_rates is None else curves.key_rates.unit_columns)
    table = pd.DataFrame.from_dict(figures, orient="index", columns=names).reindex(order)
    table["error"] = pd.Series(errors, dtype=object).reindex(order).fillna("").to_numpy()
    return table


def table_columns(key_rate_columns: list[str]) -> list[str]:
    """TABLE_COLUMNS with the key-rate ones after the other figures."""
    return [name for name in TABLE_COLUMNS if name != "error"] + key_rate_columns + ["error"]


def _flow_dates(rows: pd.DataFrame, ctx: core.EvaluationContext) -> set[dt.date]:
    """Payment dates of the instruments of these terms, of those that have flows."""
    dates: set[dt.date] = set()
    for terms in rows.to_dict("records"):
        try:
            dates.update(day for day, _, _ in make_instrument(terms)._flows(ctx))
        except Exception:  # noqa: BLE001, S112 - its valuation fails too, and says why in its row
            continue
    return dates


def position_table(positions: pd.DataFrame, instruments: pd.DataFrame, units: pd.DataFrame) -> pd.DataFrame:
    """TABLE_COLUMNS (and the key-rate columns of ``units``) per position: terms and per-unit
    figures of its instrument, money figures at its face."""
    keys = positions["instrument"].to_numpy()
    unit = units.reindex(keys)
    terms = instruments.reindex(keys)
    face = positions["face"].to_numpy(dtype=float)

    def per_unit(name: str) -> np.ndarray:
        return unit[name].to_numpy(dtype=float)

    table = pd.DataFrame({
        "position_id": positions["position_id"].to_numpy(),
        "instrument_id": positions["instrument_id"].to_numpy(),
        "kind": terms["kind"].to_numpy(),
        "maturity_date": terms["maturity_date"].to_numpy(),
        "coupon_dec": terms["coupon"].to_numpy(dtype=float),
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
        "dv01_money": per_unit("clean_price_unit") * face * per_unit("duration_years") * 0.0001,
        "error": unit["error"].to_numpy(),
    }, index=positions.index)
    by_key_rate = key_rates.money_figures(unit, face)
    return table.assign(**by_key_rate)[table_columns(list(by_key_rate))]


def value_partition(payload: bytes, partition: Partition) -> pd.DataFrame:
    """The risk table of a partition, valued on a fresh copy of the curves in ``payload``: each
    instrument once, in the order the positions first hold it.

    A pure function of its arguments: the same partition gives the same table, bit for bit, in any
    process. Each instrument is valued at unit face (price, yield, z-spread over the zero curve,
    duration and convexity over its +-1 bp shocked copies, the yield of the NSS model's price); money
    figures are the per-unit ones times each position's face. An instrument that cannot be valued
    leaves its positions with NaN figures and the reason in ``error``; it does not raise. So does a
    position with a figure that comes out infinite or NaN, whatever the cause (the error names the
    figures); without an NSS fit, only the NSS figures are NaN, on every row.

    Parameters
    ----------
    payload : bytes
        The run's curves, from :meth:`Curves.pack <vandrel_book.market.Curves.pack>`.
    partition : Partition
        The positions to value.

    Returns
    -------
    pandas.DataFrame
        One row per position, in the partition's order, with the columns of :data:`TABLE_COLUMNS` (and
        the key-rate columns when the curves carry key-rate rebuilds).

    Examples
    --------
    >>> import vandrel_book as vb
    >>> market, checked = vb.load_inputs(MARKET, BOOK, dt.date(2024, 3, 28))
    >>> curves, fit = vb.build_curves(market, vb.evaluation_context(market, checked, dt.date(2024, 3, 28)))
    >>> first, second = vb.partitions(checked, 2)
    >>> table = vb.value_partition(curves.pack(), first)
    >>> table[["position_id", "kind", "clean_price_unit", "yield_dec", "dv01_money"]].round(6)
      position_id  kind  clean_price_unit  yield_dec  dv01_money
    0          P1  bond          0.983984   0.042000  793.869757
    1          P2  bill          0.974536   0.052402  247.222222
    """
    curves = Curves.unpack(payload)
    order = pd.unique(partition.positions["instrument"].to_numpy())
    units = unit_table(partition.instruments, order, curves)
    # A money figure that overflows becomes its row's error, below, rather than a warning.
    with np.errstate(over="ignore", invalid="ignore"):
        table = position_table(partition.positions, partition.instruments, units)
    # Without an NSS fit, its figures are missing on every row: that says nothing of the position.
    return _refuse_non_finite(table, NSS_FIGURES if curves.nss is None else [])


def _refuse_non_finite(table: pd.DataFrame, exempt: list[str]) -> pd.DataFrame:
    """The table with each valued row that has a figure (but those exempt) that is not finite turned
    into a row that could not be valued: no figures, and an error naming the figures, whatever gave them."""
    figures = [name for name in table.columns if name not in DESCRIPTIVE]
    checked = [name for name in figures if name not in exempt]
    values = table[checked].to_numpy(dtype=float)
    bad = ~np.isfinite(values) & table["error"].eq("").to_numpy()[:, np.newaxis]
    rows = np.flatnonzero(bad.any(axis=1))
    if len(rows) == 0:
        return table
    errors = ["the valuation gave non-finite figures: " + ", ".join(
        f"{name} {value}" for name, value, wrong in zip(checked, values[row], bad[row]) if wrong) for row in rows]
    table = table.copy()
    table.iloc[rows, [table.columns.get_loc(name) for name in figures]] = np.nan
    table.iloc[rows, table.columns.get_loc("error")] = errors
    return table
