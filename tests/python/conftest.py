"""Shared fixtures: a context builder and sample instruments.

Everything is valued on MARKET_DATE (Friday 2024-03-01) with a two-day settlement lag,
so settlement is Monday 2024-03-04. The one calendar, the default (Saturday and Sunday
off, no holidays), is held under the name CAL.
"""

import datetime as dt
import gc
import pathlib
import re
import weakref

import pytest

from vandrel import core, rates
from vandrel import date as vd

MARKET_DATE = dt.date(2024, 3, 1)
CAL = "CAL"


def _context(market_date=MARKET_DATE, calendars=None, calibration_config=None, refdata=None):
    return core.EvaluationContext(
        market_date,
        {CAL: vd.HolidayCalendar()} if calendars is None else calendars,
        core.CalibrationConfig(10000, 1e-6) if calibration_config is None else calibration_config,
        rates.BondRefDataConfig({}, {}) if refdata is None else refdata,
    )


@pytest.fixture
def make_context():
    """make_context(market_date=MARKET_DATE, calendars=None, calibration_config=None, refdata=None).

    Defaults: {CAL: HolidayCalendar()}, CalibrationConfig(10000, 1e-6) and empty reference data.
    """
    return _context


@pytest.fixture
def ctx():
    """The context of MARKET_DATE with the default calendar under CAL."""
    return _context()


def _bill(maturity=dt.date(2024, 6, 27), quote=0.05, quote_type=rates.QuoteType.RATE, issue=dt.date(2024, 1, 4),
          notional=1_000_000.0, calendar=CAL):
    return rates.Bill("UST", "USD", issue, maturity, vd.BDC.FOLLOWING, vd.DCM.ACT_360, calendar, quote, quote_type,
                      notional, vd.Tenor("2D"))


def _bond(maturity=dt.date(2029, 1, 15), coupon=0.05, quote=0.05, quote_type=rates.QuoteType.RATE,
          yield_type=rates.YieldCalcType.STREET, pay_freq="6M", dated=dt.date(2024, 1, 15), dcm=vd.DCM.ACT_365F,
          notional=1.0, calendar=CAL):
    return rates.Bond("UST", "USD", dated, dated, maturity, vd.BDC.FOLLOWING, dcm, calendar, quote, coupon, quote_type,
                      notional, vd.Tenor("2D"), vd.Tenor(pay_freq), yield_type)


@pytest.fixture
def make_bill():
    """make_bill(maturity=2024-06-27, quote=0.05, quote_type=RATE, issue=2024-01-04, notional=1e6, calendar=CAL).

    ACT/360, FOLLOWING, settlement lag 2D.
    """
    return _bill


@pytest.fixture
def make_bond():
    """make_bond(maturity=2029-01-15, coupon=0.05, quote=0.05, quote_type=RATE, yield_type=STREET, pay_freq="6M",
    dated=2024-01-15, dcm=ACT_365F, notional=1.0, calendar=CAL).

    Issue date equals the dated date; FOLLOWING, settlement lag 2D. Coupon dates fall on the 15th
    of January and July; MARKET_DATE settles in the middle of the first period.
    """
    return _bond


@pytest.fixture
def bill():
    """A 5% discount-rate Bill settling 2024-03-04, maturing Thursday 2024-06-27 (115 days)."""
    return _bill()


@pytest.fixture
def bond():
    """A 5% semi-annual STREET Bond quoted at a 5% yield, dated 2024-01-15, maturing 2029-01-15."""
    return _bond()


# A treasury-like market on MARKET_DATE: four bills (discount rates, ACT/360) and seven semi-annual
# STREET bonds (ACT/365F) out to 30 years, two of them quoted by clean price. Every maturity is a
# business day, so each instrument puts its maturity pillar on a zero curve. Notional 1: the risk
# measures mix money values with per-unit prices and agree with each other only at unit notional.
TREASURY_BILLS = [  # (issue, maturity, discount rate)
    (dt.date(2023, 10, 5), dt.date(2024, 4, 4), 0.0528),
    (dt.date(2024, 2, 29), dt.date(2024, 5, 30), 0.0525),
    (dt.date(2024, 2, 29), dt.date(2024, 8, 29), 0.0515),
    (dt.date(2024, 2, 22), dt.date(2025, 2, 20), 0.0490),
]
TREASURY_BONDS = [  # (dated, maturity, coupon, quote, quote type)
    (dt.date(2024, 1, 15), dt.date(2026, 1, 15), 0.04250, 0.0460, rates.QuoteType.RATE),
    (dt.date(2024, 2, 15), dt.date(2027, 2, 15), 0.04125, 0.0445, rates.QuoteType.RATE),
    (dt.date(2024, 2, 15), dt.date(2029, 2, 15), 0.04000, 0.0425, rates.QuoteType.RATE),
    (dt.date(2024, 1, 15), dt.date(2031, 1, 15), 0.04000, 0.0427, rates.QuoteType.RATE),
    (dt.date(2024, 2, 15), dt.date(2034, 2, 15), 0.04000, 0.9823, rates.QuoteType.CLEAN_PRICE),
    (dt.date(2024, 2, 15), dt.date(2044, 2, 15), 0.04500, 0.0452, rates.QuoteType.RATE),
    (dt.date(2023, 8, 15), dt.date(2053, 8, 15), 0.04125, 0.9613, rates.QuoteType.CLEAN_PRICE),
]
# A starting point from which the Nelson-Siegel-Svensson fit of the treasury set converges with unit
# weights (the fit only accepts a relative-reduction stop, so not every start does).
TREASURY_NSS_START = (0.04, 0.01, 0.0, 0.0, 1.0, 5.0)


def _treasury_set():
    bills = [_bill(maturity, rate, issue=issue, notional=1.0) for issue, maturity, rate in TREASURY_BILLS]
    bonds = [_bond(maturity, coupon, quote, quote_type, dated=dated)
             for dated, maturity, coupon, quote, quote_type in TREASURY_BONDS]
    return bills + bonds


@pytest.fixture
def treasury_set():
    """Eleven fresh instruments of TREASURY_BILLS then TREASURY_BONDS, in maturity order."""
    return _treasury_set()


@pytest.fixture
def treasury_zero_curve(treasury_set):
    """A continuous, log-linear ZeroCurve over treasury_set, dated MARKET_DATE, not yet bootstrapped."""
    return rates.ZeroCurve("UST", MARKET_DATE, treasury_set, rates.DiscountingType.CONTINUOUS,
                           rates.InterpolationType.LOGLINEAR, rates.InterpolationType.LOGLINEAR)


@pytest.fixture
def treasury_nss_curve(treasury_set):
    """A continuous NSSBondCurve over treasury_set with unit weights from TREASURY_NSS_START, not yet fitted."""
    return rates.NSSBondCurve("UST-NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START),
                              treasury_set, [1.0] * len(treasury_set), rates.DiscountingType.CONTINUOUS)


def exact_message(text):
    """A pytest.raises match for exactly this message. pytest matches the exception's notes too, each
    on a line of its own after the message."""
    return f"^{re.escape(text)}(\n|$)"


def _keeps_alive(make_owner, read):
    owner = make_owner()
    alive = weakref.ref(owner)
    value = read(owner)
    del owner
    gc.collect()
    held = alive() is not None
    del value
    gc.collect()
    return held and alive() is None


@pytest.fixture
def keeps_alive():
    """keeps_alive(make_owner, read): whether the value read from a fresh owner keeps that owner
    alive, and only for as long as the value lives (a view into the owner, not a copy)."""
    return _keeps_alive


# The book-risk job (vandrel_book): the shipped Treasury-like market snapshot and its date.
BOOK_MARKET = pathlib.Path(__file__).resolve().parents[2] / "examples" / "market" / "ust_2024-03-28.csv"
BOOK_DATE = dt.date(2024, 3, 28)  # Thursday before Good Friday: T+1 settles on Monday 1 April


@pytest.fixture(scope="session")
def book_market_table():
    """The market snapshot as the DataFrame read from its CSV file (all cells text)."""
    import pandas as pd

    return pd.read_csv(BOOK_MARKET, dtype=str, keep_default_na=False)


BOOK_COLUMNS = ["position_id", "instrument_id", "face", "kind", "issue_date", "dated_date", "maturity_date", "coupon",
                "quote", "quote_type", "day_count", "frequency", "calendar", "settlement_lag"]
# A book as a CSV file holds it: on market instruments (one with its own mark), and instruments of
# its own, a matured one among them.
BOOK_ROWS = [
    ["P1", "T 4.000 02/15/34", "1000000"] + [""] * 11,
    ["P2", "B 06/27/24", "-2500000"] + [""] * 11,
    ["P3", "XS1", "3000000", "bond", "2019-08-15", "2019-08-15", "2049-08-15", "0.0225", "0.0441", "RATE", "ACT_365F",
     "2", "US-GOVT", "1D"],
    ["P4", "BILL-A", "500000", "bill", "2024-01-04", "", "2024-07-05", "", "0.0525", "RATE", "ACT_360", "", "US-GOVT",
     "1D"],
    ["P5", "T 4.500 11/15/33", "2000000", "", "", "", "", "", "1.025", "CLEAN_PRICE", "", "", "", ""],
    ["P6", "T 4.000 02/15/34", "-750000"] + [""] * 11,
    ["P7", "OLD", "1000000", "bond", "2014-02-15", "", "2024-02-15", "0.0275", "0.05", "RATE", "ACT_365F", "2",
     "US-GOVT", "1D"],
    ["P8", "DE-1", "4000000", "bond", "2024-01-10", "2024-01-10", "2034-02-15", "0.022", "0.024", "RATE", "ACT_365",
     "1", "TARGET", "2D"],
]


def book_table():
    """BOOK_ROWS as the DataFrame a CSV file of them reads as."""
    import pandas as pd

    return pd.DataFrame(BOOK_ROWS, columns=BOOK_COLUMNS)


# Pages as a reader's browser shows them: Debian's Chromium, headless, driven by Playwright.
@pytest.fixture(scope="session")
def browser():
    import shutil

    from playwright.sync_api import sync_playwright

    chromium = shutil.which("chromium")
    assert chromium is not None, "no chromium on the PATH: scripts/setup.sh installs Debian's"
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=chromium, args=["--no-sandbox"])
        yield browser
        browser.close()


@pytest.fixture
def open_page(browser):
    """Opens a page's file at 1366x768: (the page, what it logged as a warning or error, raised, or
    asked for besides itself; each request other than the page's own is refused)."""
    contexts = []

    def opened(path):
        context = browser.new_context(viewport={"width": 1366, "height": 768})
        contexts.append(context)
        page = context.new_page()
        trouble = []
        page.on("console", lambda message: trouble.append(f"console {message.type}: {message.text}")
                if message.type in ("error", "warning") else None)
        page.on("pageerror", lambda error: trouble.append(f"page error: {error}"))

        def only_the_page(route):
            if route.request.url == path.as_uri():
                route.continue_()
            else:
                trouble.append(f"request: {route.request.url}")
                route.abort()

        context.route("**/*", only_the_page)
        page.goto(path.as_uri())
        return page, trouble

    yield opened
    for context in contexts:
        context.close()
