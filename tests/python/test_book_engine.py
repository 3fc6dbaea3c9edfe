"""The batch engine against the reference (book_reference), the library's own per-instrument methods
where it has the figure and an independent working of the job's standard figures where it has not,
and the same table wherever and however a book is valued.

What the engine gives without asking a curve (prices, accrued interest, yields, the NSS yield and
spread) are the same bits as the reference. What goes through the zero curve cannot be: a zero curve
keeps every answer it gives as a pillar, so the reference's later answers interpolate between its
earlier ones and differ from the engine's, which interpolates between the calibrated pillars only,
in the last bit or two (about 1e-16 of each discount factor), and the two sum their flows apart.
Through each figure's formula:

- z-spread: both search to a step below 1e-12 (1e-8 bp) for the root of the same sum; factors apart
  by 1e-16 move it by about 1e-16 / (the flows' duration), and the exponentials' rounding by 1e-16
  of it: held to 1e-10 bp plus 1e-10 of the spread.
- duration: (down - up) / (P * 2e-4): the rounding of the values over 2e-4, held to 1e-9 years.
- convexity: (down - 2 P + up) / (P * 1e-8), P the flows' value at the z-spread: the values' rounding
  (1e-16 per flow summed) over 1e-8, held to 1e-5 years squared.
- DV01 and key-rate DV01s: (down - up) / 2, held to 1e-12 per unit of face.
- the yield's modified duration, convexity and DV01: the engine's are analytic, the reference's
  central differences of the instrument's own price over steps of 1e-4 and 5e-5 combined
  (Richardson), exact to about 1e-12 relative in the first derivative and 1e-8 absolute in the
  second: held to 1e-9 relative for duration and DV01, and to 1e-4 plus 1e-6 relative for convexity
  (a CURRENT_YIELD price is linear: its convexity is 0, the differences' noise about 5e-5).
"""

import datetime as dt

import numpy as np
import pandas as pd
import pytest

from book_reference import unit_table as reference_table
from conftest import BOOK_DATE, BOOK_MARKET
from vandrel_book import build_curves, evaluation_context, generate_book, load_inputs, market_data, run_book
from vandrel_book.valuation import UNIT_FIGURES, unit_table

EXACT = ["clean_price_unit", "dirty_price_unit", "accrued_unit", "yield_dec", "nss_yield_dec", "nss_spread_bp"]
QUOTES = {"bill": [("RATE", 0.05), ("PRICE", 0.975)],
          "bond": [("RATE", 0.045), ("CLEAN_PRICE", 0.97), ("DIRTY_PRICE", 1.01)]}


def random_book(seed, size):
    """Own instruments over every quote type, yield convention, day count (ACT/ACT ICMA for bonds),
    coupon-date rule, calendar, frequency, business-day convention and settlement lag (in calendar or
    business days) the book accepts, some matured or unpriceable."""
    rng = np.random.default_rng(seed)
    rows = []
    for n in range(size):
        kind = "bill" if rng.random() < 0.25 else "bond"
        quote_type, level = QUOTES[kind][rng.integers(len(QUOTES[kind]))]
        days = int(rng.integers(-20, 366 if kind == "bill" else 40 * 365))
        quote = level + rng.normal(0, 0.01 if quote_type == "RATE" else 0.02)
        if kind == "bill" and quote_type == "PRICE":  # the price of a discount rate near the market's
            quote = 1 - rng.normal(0.05, 0.01) * max(days, 1) / 360
        maturity = BOOK_DATE + dt.timedelta(days=days)
        issue = maturity - dt.timedelta(days=int(rng.integers(days + 30 if days < 0 else 30, 41 * 365)))
        dated = issue + dt.timedelta(days=int(rng.integers(0, 40))) if kind == "bond" and rng.random() < 0.3 else None
        bond = kind == "bond"
        rows.append({
            "position_id": f"P{n}", "instrument_id": f"I{n}", "face": 1e6, "kind": kind,
            "issue_date": issue.isoformat(), "dated_date": dated.isoformat() if dated and dated < maturity else "",
            "maturity_date": maturity.isoformat(), "coupon": f"{rng.uniform(0, 0.08):.4f}" if bond else "",
            "quote": f"{quote:.6f}", "quote_type": quote_type,
            "day_count": ["ACT_360", "ACT_365", "ACT_365F", "ACT_ACT_ICMA"][rng.integers(4 if bond else 3)],
            "frequency": str([1, 2, 4, 12][rng.integers(4)]) if bond else "",
            "coupon_dates": ["BACKWARD", "FORWARD"][rng.integers(2)] if bond else "",
            "calendar": ["US-GOVT", "TARGET", "UK"][rng.integers(3)],
            "settlement_lag": ["0D", "1D", "2D", "3D", "1W", "T+0", "T+1", "T+2", "T+3"][rng.integers(9)],
            "business_day_convention": ["FOLLOWING", "MODIFIED_FOLLOWING", "PRECEEDING", "NO_ADJ"][rng.integers(4)],
            "yield_type": ["STREET", "CURRENT_YIELD", "SIMPLE_YIELD", "STREET"][rng.integers(4)] if bond else ""})
    return pd.DataFrame(rows)


def valued_both_ways(book, key_rates):
    market, checked = load_inputs(BOOK_MARKET, book, BOOK_DATE)
    curves, _ = build_curves(market, evaluation_context(market, checked, BOOK_DATE), key_rates)
    instruments = checked.instruments
    return instruments, curves, unit_table(instruments, market_data(curves), 2), reference_table(instruments, curves)


def assert_agree(engine, reference):
    pd.testing.assert_series_equal(engine["error"], reference["error"])
    valued = engine["error"].isna()
    assert valued.sum() > 0.6 * len(engine)
    engine, reference = engine[valued], reference[valued]
    for name in EXACT:
        assert engine[name].equals(reference[name]), name

    def close(name, rtol, atol):
        assert np.allclose(engine[name], reference[name], rtol=rtol, atol=atol), name

    close("z_spread_bp", 1e-10, 1e-10)
    close("duration_years", 0, 1e-9)
    close("convexity_years2", 0, 1e-5)
    close("dv01_unit", 0, 1e-12)
    for name in [name for name in engine.columns if name.startswith("krd_")]:
        close(name, 0, 1e-12)
    close("modified_duration_years", 1e-9, 0)
    close("yield_dv01_unit", 1e-9, 1e-15)
    close("yield_convexity_years2", 1e-6, 1e-4)


def test_the_engine_gives_the_librarys_figures_on_the_example_book():
    book = generate_book(BOOK_MARKET, BOOK_DATE, 600, pool=300)
    assert_agree(*valued_both_ways(book, key_rates="instruments")[2:])


@pytest.mark.parametrize("seed", [1, 2])
def test_the_engine_gives_the_librarys_figures_on_random_books(seed):
    _, _, engine, reference = valued_both_ways(random_book(seed, 250), key_rates=seed == 1)
    assert_agree(engine, reference)
    assert set(engine.columns) >= set(UNIT_FIGURES)


def test_the_table_is_the_same_bits_however_it_is_valued():
    book = generate_book(BOOK_MARKET, BOOK_DATE, 1500, pool=500)
    one = run_book(BOOK_MARKET, book, BOOK_DATE, key_rates=True, threads=1)
    for options in ({"threads": 2}, {"threads": 3, "partition_size": 700}, {"partition_size": 37}):
        other = run_book(BOOK_MARKET, book, BOOK_DATE, key_rates=True, **options)
        pd.testing.assert_frame_equal(other.table, one.table, check_exact=True)
        pd.testing.assert_frame_equal(other.market_table, one.market_table, check_exact=True)
