"""The daily book-risk job on vandrel: a market snapshot and a book of positions in, one risk table out.

From Python::

    result = run_book("market.csv", "book.parquet", datetime.date(2024, 3, 28), workers=2)
    print(summary(result)); write_table(result.table, "risk.parquet"); plot_curves(result, "curves.png")

or, from the shell, ``vandrel-risk --market market.csv --book book.parquet --date 2024-03-28
--workers 2 --out risk.parquet --plot curves.png`` (see :mod:`vandrel_book.cli`). With ``key_rates=True`` (``--key-rates``) the
table gains a key-rate DV01 column per fixed tenor (3M to 30Y; ``"instruments"``: one per curve
instrument instead), and the result the book's hedge in chosen curve instruments, by least squares
when fewer than the key rates (``hedge_subset=("kind", "bond")``, ``--hedge-subset kind=bond``: of
some positions only); see ``key_rates``.

Market: one row per curve instrument (CSV, Parquet or DataFrame)::

    id                       identifier, unique
    kind                     bill or bond
    issue_date               YYYY-MM-DD; every date (and the market date) from 1902-01-01 to 2099-12-31,
                             the years the holiday calendars serve with a year to spare either side
    dated_date               bonds: accrual start, YYYY-MM-DD; blank for the issue date
    maturity_date            YYYY-MM-DD, after the issue and dated dates and the market date, and a
                             business day of the calendar (the curve puts a pillar there)
    coupon                   bonds: annual rate, decimal (0.0425, not 4.25); bills: blank or 0
    quote                    a rate as a decimal, or a price per unit of face (0.9823, not 98.23): a
                             rate under 1 in absolute value, a price above 0 and under 3; a bill's
                             price at most 1.05 and implying a yield between -100 % and 100 % a year
    quote_type               bills: RATE (discount rate) or PRICE; bonds: RATE (yield), CLEAN_PRICE
                             or DIRTY_PRICE
    day_count                ACT_360, ACT_365, ACT_365F, or for bonds ACT_ACT_ICMA (each coupon period
                             1 / frequency of a year shared by its days, an odd one by its notional
                             period's; times in years that are no accrual ACT/365F)
    frequency                bonds: coupons per year, 1, 2, 4 or 12
    coupon_dates             optional, bonds: BACKWARD (default: stepped back from the maturity, a
                             month-end maturity keeping month-ends, an odd first period from the dated
                             date) or FORWARD (stepped forward from the dated date, an odd last period)
    calendar                 US-GOVT (US bond market, SIFMA's full closes), TARGET (TARGET2) or UK (bank
                             holidays of England and Wales)
    settlement_lag           T+n: n business days of the calendar after the market date, T+0 to T+30;
                             or a period in calendar days moved to a business day by the convention,
                             e.g. 1D or 2D (a bare number is days), 0D to 366D, 52W, 12M or 1Y
    business_day_convention  optional: FOLLOWING (default), MODIFIED_FOLLOWING, PRECEEDING or NO_ADJ
    yield_type               optional, bonds: STREET (default), CURRENT_YIELD or SIMPLE_YIELD

Government bonds in their markets' conventions (coupon payment dates move to the next business
day; accrual and yields keep the coupon dates)::

    US Treasuries            US-GOVT, 2 coupons, ACT_ACT_ICMA, BACKWARD, T+1; bills ACT_360, T+1
    German Bunds             TARGET, 1 coupon, ACT_ACT_ICMA, BACKWARD, T+2
    UK Gilts                 UK, 2 coupons, ACT_ACT_ICMA, BACKWARD, T+1 (ex-dividend periods are not
                             modelled)

Book: one row per position::

    position_id              identifier, unique
    instrument_id            a market id, or the position's own name for the instrument it describes
    face                     face amount, money, not 0, at most 1e15 in absolute value (so that every
                             money figure is finite); negative for a short position
    the market's columns     for an instrument not in the market: kind ... yield_type as above, with
      (but id)               quote and quote_type; blank for a market instrument
    quote, quote_type        for a market instrument, optional: the position's own mark

Every bad value (missing column or value, unparsable date or number, NaN, maturity before issue,
unknown convention or calendar, a percentage for a decimal, a price per 100, a value out of the
ranges above) of both tables is reported at once, as an InputError listing Problem(source, row,
column, reason), before anything is computed. Rows count data rows from 1 (row N of a CSV file is
on line N + 1); values quoted in reasons are cut after 40 characters, with their length.

The risk table has one row per position, in book order; its columns, units in their names (_unit:
per unit of face, _money: money at the position's face, _dec: decimal, _bp: basis points), are
described in TABLE_COLUMNS. A position that cannot be valued keeps its row with the reason in
``error`` and no figures; so does one whose figures would not all be finite, the error naming them.
Positions holding the same instrument (same market id and quote, or same terms and quote) share one
valuation per run.

Examples
--------
A book of two positions on the example market's ten-year bond, valued in this process:

>>> import datetime as dt
>>> import pandas as pd
>>> import vandrel_book as vb
>>> MARKET = vb.example_market_path()
>>> book = pd.DataFrame({"position_id": ["P1", "P2"], "instrument_id": ["T 4.000 02/15/34"] * 2,
...                      "face": [1e6, -250_000]})
>>> result = vb.run_book(MARKET, book, dt.date(2024, 3, 28))
>>> result.table[["position_id", "market_value_money", "dv01_money"]].round(2)
  position_id  market_value_money  dv01_money
0          P1           989039.32      793.99
1          P2          -247259.83     -198.50
"""

# First, so that without the libraries of the "book" extra the import fails with one ImportError that
# says what to install, before any module of the job needs them.
from . import _requirements  # noqa: F401 - imported for its check
from .calendars import HOLIDAY_RULES, holiday_calendar
from .explain import ExplainResult, explain_book
from .key_rates import Hedge, HedgeError, default_hedge_instruments, hedge_book, key_rate_columns
from .market import (CurveError, Curves, KeyRateCurves, MarketData, NssFit, build_curves, evaluation_context,
                     market_data)
from .report import dv01_by_bucket, explain_summary, plot_curves, summary, totals, write_table
from .run import PARTITION_SIZE, BookResult, ClusterError, RunInfo, partitions, run_book
from .scenarios import BUILT_IN, ScenarioResult, Scenarios, load_scenarios
from .sample import example_book, example_market, example_market_path, generate_book
from .schema import Book, InputError, Market, Problem, load_inputs, load_snapshots
from .valuation import TABLE_COLUMNS, Partition, value_partition

__all__ = [
    "BUILT_IN", "HOLIDAY_RULES", "PARTITION_SIZE", "TABLE_COLUMNS", "Book", "BookResult", "ClusterError", "CurveError",
    "Curves", "ExplainResult", "Hedge", "HedgeError", "InputError", "KeyRateCurves", "Market", "MarketData", "NssFit",
    "Partition", "Problem", "RunInfo", "ScenarioResult", "Scenarios", "build_curves", "default_hedge_instruments",
    "dv01_by_bucket", "evaluation_context", "example_book", "example_market", "example_market_path", "explain_book", "explain_summary",
    "generate_book", "hedge_book", "holiday_calendar", "key_rate_columns", "load_inputs", "load_scenarios",
    "load_snapshots", "market_data", "partitions", "plot_curves", "run_book", "summary", "totals", "value_partition",
    "write_table",
]
