"""The book's per-unit figures asked of the library one instrument at a time, through its own
per-instrument methods: the reference the batch engine is held to.

Each instrument is asked, at unit face, on calibrated curves as the library built them: prices,
yield, z-spread over the zero curve, duration and convexity over its risk set, key-rate DV01s over
the rebuilt curves (its flows discounted as the library discounts them, (df + z-spread) * amount,
summed flow by flow), and last the yield of the price the NSS model gives it.
"""

import math

import numpy as np
import pandas as pd

from vandrel import date as vd
from vandrel import rates
from vandrel_book.market import Curves, error_text, make_instrument, nss_model_price
from vandrel_book.schema import TERMS

# The zero curve interpolates in calendar days whatever day count it is given.
DAY_COUNT = vd.DCM.ACT_365F


def _key_rates(inst, z_spread, curves: Curves):
    ctx = curves.ctx
    flows = inst._flows(ctx)
    rebuilt = [*curves.key_rates.down, *curves.key_rates.up]
    discounts = np.array([[curve._get_df(ctx, day, DAY_COUNT) for curve in rebuilt] for day, _, _ in flows])
    amounts = np.array([amount for _, _, amount in flows])
    values = ((discounts + z_spread) * amounts[:, None]).sum(axis=0)
    down, up = np.split(values, 2)
    return dict(zip(curves.key_rates.unit_columns, ((down - up) / 2).tolist()))


def instrument_figures(terms, curves: Curves):
    """The per-unit figures of the instrument of these terms, in the order the job asks them."""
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
    by_key_rate = {} if curves.key_rates is None else _key_rates(inst, z_spread, curves)
    nss_yield = math.nan
    if curves.nss is not None:
        model_price = nss_model_price(inst, curves.nss._get_model(), ctx)
        inst._set_quote(model_price, rates.QuoteType.PRICE if isinstance(inst, rates.Bill) else
                        rates.QuoteType.DIRTY_PRICE)
        nss_yield = inst._yield(ctx)
    return {"clean_price_unit": clean, "dirty_price_unit": dirty, "accrued_unit": accrued, "yield_dec": market_yield,
            "z_spread_bp": 1e4 * z_spread, "nss_yield_dec": nss_yield, "nss_spread_bp": 1e4 * (market_yield - nss_yield),
            "duration_years": duration, "convexity_years2": convexity, **by_key_rate}


def unit_table(instruments: pd.DataFrame, curves: Curves) -> pd.DataFrame:
    """The per-unit figures and ``error`` of every instrument row, indexed as ``instruments``."""
    figures, errors = {}, {}
    for key, terms in zip(instruments.index, instruments[TERMS].to_dict("records")):
        try:
            figures[key] = instrument_figures(terms, curves)
        except Exception as exc:  # noqa: BLE001 - a failure stays on its row
            errors[key] = error_text(exc)
    table = pd.DataFrame.from_dict(figures, orient="index").reindex(instruments.index)
    table["error"] = pd.Series([errors.get(key) for key in instruments.index], index=instruments.index, dtype=object)
    return table
