"""The book job's batch valuation: instrument terms as columns in, per-unit figures as columns out."""

import numpy as np
from numpy.typing import NDArray

from vandrel import rates

def value_instruments(
    columns: dict[str, NDArray[np.generic]],
    rows: int,
    calendar_names: list[str],
    tenors: list[str],
    calendars: list[tuple[str, NDArray[np.int64], list[int]]],
    market_date: int,
    days: NDArray[np.int64],
    discount_factors: NDArray[np.float64],
    interpolation: int,
    key_rates: int,
    nss: tuple[float, ...] | None,
    nss_discounting: int,
    threads: int,
    scenarios: int = 0,
) -> tuple[dict[str, NDArray[np.float64]], NDArray[np.float64], NDArray[np.float64], list[tuple[int, BaseException]]]:
    """Per-unit figures of each instrument row: (columns by name, key-rate DV01s as rows x key rates,
    scenario P&L as rows x scenarios, [(row, exception)] of the rows that could not be valued)."""

def explain_instruments(
    earlier_columns: dict[str, NDArray[np.generic]],
    later_columns: dict[str, NDArray[np.generic]],
    rows: int,
    calendar_names: list[str],
    earlier_tenors: list[str],
    later_tenors: list[str],
    calendars: list[tuple[str, NDArray[np.int64], list[int]]],
    earlier_date: int,
    later_date: int,
    earlier_days: NDArray[np.int64],
    earlier_factors: NDArray[np.float64],
    later_days: NDArray[np.int64],
    later_factors: NDArray[np.float64],
    interpolation: int,
    knot_years: list[float],
    constants: NDArray[np.float64],
    weights: NDArray[np.float64],
    threads: int,
) -> tuple[dict[str, NDArray[np.generic]], NDArray[np.float64], list[tuple[int, BaseException]],
           list[tuple[int, BaseException]]]:
    """Per-unit figures of each instrument row at two market dates for the explanation of its P&L: (columns
    by name, values over the aged curve moved as rows x moves, [(row, exception)] at the earlier date, the
    same at the later date)."""

def make_instruments(
    columns: dict[str, NDArray[np.generic]], rows: int, calendar_names: list[str], tenors: list[str]
) -> list[rates.Bill | rates.Bond]:
    """The instrument of each row, with its conventions, as a vandrel.rates.Bill or vandrel.rates.Bond of unit
    face."""

def common_grid(
    days: list[list[int]], discount_factors: list[list[float]], interpolation: int
) -> tuple[list[int], list[list[float]]]:
    """Curves with pillar dates of their own put on the union of those dates: (days, a row of factors per
    curve)."""
