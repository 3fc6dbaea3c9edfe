"""The instruments of validated terms, for the batch engine and for the library.

They are the batch engine's columns, and library objects that carry the terms' market conventions.

The ``vandrel`` module's ``Bill`` and ``Bond`` are made with the library's own conventions (coupon
dates stepped forward from the dated date, every fraction by the day count, settlement lags in
calendar days). The job's instruments may have others: coupon dates stepped back from the
maturity, ACT/ACT ICMA accrual, ``T+n`` settlement in business days. The engine makes them
(:func:`make_instruments`), from the same columns it values, as the module's ``Bill`` and ``Bond``
objects holding the core library's instruments with their conventions: every method of the module
and its curves takes them, so the curves are built from the instruments the book is valued as.
"""

from __future__ import annotations

from collections.abc import Callable, Iterable, Mapping, Sequence
from typing import Any

import numpy as np
import pandas as pd

from vandrel import date as vd
from vandrel import rates

from . import _engine
from .schema import FREQUENCIES, ICMA

Instrument = rates.Bill | rates.Bond

# The engine takes enumerations by number and calendars and tenors by their place in a list. ACT/ACT
# ICMA is the library's ACT_ACT day count accruing by the ICMA rule.
_NUMBERS = {name: {member_name: int(member) for member_name, member in enum.__members__.items()}
            for name, enum in (("quote_type", rates.QuoteType), ("day_count", vd.DCM),
                               ("business_day_convention", vd.BDC), ("yield_type", rates.YieldCalcType))}
_NUMBERS["day_count"][ICMA] = int(vd.DCM.ACT_ACT)
_DATES = ("issue_date", "dated_date", "maturity_date")
_KINDS = {"bill": 0, "bond": 1}
_BUSINESS_DAYS = "T+"


def _lag_tenor(lag: str) -> str:
    """The tenor of a settlement lag: T+n counts n days (business days, as its lag_days column says)."""
    return f"{lag.removeprefix(_BUSINESS_DAYS)}D" if lag.startswith(_BUSINESS_DAYS) else lag


def _numbers(values: Iterable[Any], number: Callable[[Any], int], dtype: type[np.integer]) -> np.ndarray:
    return np.fromiter((number(value) for value in values), dtype=dtype)


def instrument_columns(instruments: pd.DataFrame | Mapping[str, Sequence[Any]], calendar_names: Sequence[str]
                       ) -> tuple[dict[str, np.ndarray], list[str]]:
    """The instruments' terms as the engine's columns, with the tenors those columns index.

    A column per TERMS, and the tenors the ``settlement_lag`` and ``frequency`` columns index;
    ``calendar`` indexes ``calendar_names``.

    The conventions are columns of their own: ``coupon_dates`` (0 forward, 1 backward), ``accrual``
    (0 by the day count, 1 ACT/ACT ICMA) and ``lag_days`` (0 calendar days, 1 business days). A bill
    has no yield type, frequency or coupon dates: any number does, the engine reads none of them.
    """
    tenors = sorted({_lag_tenor(lag) for lag in instruments["settlement_lag"]} | set(FREQUENCIES.values()))
    places = {tenor: place for place, tenor in enumerate(tenors)}
    calendars = {name: place for place, name in enumerate(calendar_names)}
    columns = {
        "kind": _numbers(instruments["kind"], _KINDS.__getitem__, np.int8),
        **{name: np.asarray(instruments[name], dtype="datetime64[D]").astype(np.int64) for name in _DATES},
        "coupon": np.asarray(instruments["coupon"], dtype=float),
        "quote": np.asarray(instruments["quote"], dtype=float),
        **{name: _numbers(instruments[name], lambda value, numbers=numbers: numbers.get(value, 0), np.int32)
           for name, numbers in _NUMBERS.items()},
        "calendar": _numbers(instruments["calendar"], calendars.__getitem__, np.int32),
        "settlement_lag": _numbers(instruments["settlement_lag"], lambda lag: places[_lag_tenor(lag)], np.int32),
        "frequency": _numbers(instruments["frequency"], lambda count: places.get(FREQUENCIES.get(count), 0),
                              np.int32),
        "coupon_dates": _numbers(instruments["coupon_dates"], lambda rule: rule == "BACKWARD", np.int8),
        "accrual": _numbers(instruments["day_count"], lambda day_count: day_count == ICMA, np.int8),
        "lag_days": _numbers(instruments["settlement_lag"], lambda lag: lag.startswith(_BUSINESS_DAYS), np.int8),
    }
    return columns, tenors


def make_instruments(instruments: pd.DataFrame | Mapping[str, Sequence[Any]], rows: int) -> list[Instrument]:
    """A Bill or Bond of unit face, with its conventions, for each of the ``rows`` rows of TERMS."""
    calendar_names = sorted(set(instruments["calendar"]))
    columns, tenors = instrument_columns(instruments, calendar_names)
    return _engine.make_instruments(columns, rows, calendar_names, tenors)


def make_instrument(terms: Mapping[str, Any]) -> Instrument:
    """A Bill or Bond of unit face, with its conventions, with the TERMS of a validated row."""
    [instrument] = make_instruments({name: [value] for name, value in terms.items()}, 1)
    return instrument
