"""The input tables, their columns, and validation that reports every bad value at once.

Both tables are read from CSV or Parquet files or taken as DataFrames. A value that cannot be used
becomes a :class:`Problem` (source, row, column, reason); all of them are collected before anything
is computed and raised together as one :class:`InputError`.
"""

from __future__ import annotations

import copy
import dataclasses
import datetime as dt
import pathlib
import re
from collections.abc import Callable, Iterable, Mapping
from typing import Any, TypeAlias

import numpy as np
import pandas as pd

from vandrel import date as vd
from vandrel import rates

from .calendars import FIRST_DATE, HOLIDAY_RULES, LAST_DATE, holiday_dates

# One row of either table describes an instrument by these columns, typed as follows once valid.
TERMS = ["kind", "issue_date", "dated_date", "maturity_date", "coupon", "quote", "quote_type", "day_count",
         "frequency", "coupon_dates", "calendar", "settlement_lag", "business_day_convention", "yield_type"]
BOND_ONLY = ["dated_date", "frequency", "coupon_dates", "yield_type"]
DEFAULTS = {"business_day_convention": "FOLLOWING", "yield_type": "STREET", "coupon_dates": "BACKWARD"}
COUPON_DATES = {"BACKWARD": "stepped back from the maturity, an odd first period from the dated date",
                "FORWARD": "stepped forward from the dated date, an odd last period to the maturity"}
"""The rules a bond's coupon dates are laid out by, with what each does."""
ICMA = "ACT_ACT_ICMA"
"""The day count of a bond accruing by ACT/ACT ICMA.

The International Capital Market Association's rule: each coupon period shares 1 / frequency of a
year out by its days (an odd period by its notional regular period's)."""
QUOTE_TYPES = {"bill": {"RATE", "PRICE"}, "bond": {"RATE", "CLEAN_PRICE", "DIRTY_PRICE"}}
PRICE_QUOTES = {"PRICE", "CLEAN_PRICE", "DIRTY_PRICE"}
FREQUENCIES = {1: "12M", 2: "6M", 4: "3M", 12: "1M"}
# A rate of 1 (100 %) or more is taken for a percentage; a price per unit of face of 3 or more
# for a price per 100.
_RATE_LIMIT = 1.0
_PRICE_LIMIT = 3.0
FACE_LIMIT = 1e15
"""The largest face amount in absolute value.

A thousand trillion, beyond any position in any currency, and far enough from the largest float
that every money figure stays finite."""
BILL_PRICE_LIMIT = 1.05
"""The highest price per unit of face of a bill.

It pays 1 at maturity, and even deeply negative rates price it little above. Its price must also
imply a yield between -100 % and 100 % a year."""
# Settlement lags: a count of days, weeks, months or years (a bare number is days), at most a year,
# so that settlement stays within the years the calendars hold (see FIRST_DATE and LAST_DATE); or
# T+n, n business days of the instrument's calendar.
_LAG = re.compile(r"(-?)([0-9]+)([DWMY]?)", re.IGNORECASE)
LAG_LIMITS = {"D": 366, "W": 52, "M": 12, "Y": 1}
_BUSINESS_LAG = re.compile(r"T\+([0-9]+)", re.IGNORECASE)
BUSINESS_LAG_LIMIT = 30
"""The most business days a T+n settlement lag counts."""
ECHO_LENGTH = 40
"""Messages quote a value of more characters than this cut there, with its length."""


def _supported_day_counts() -> list[str]:
    """The day counts the library can measure a period in (the enumeration names one it cannot)."""
    supported = []
    for name, member in vd.DCM.__members__.items():
        try:
            vd.year_frac(dt.date(2024, 1, 1), dt.date(2024, 7, 1), member)
        except ValueError:
            continue
        supported.append(name)
    return supported


DAY_COUNTS = [*_supported_day_counts(), ICMA]


def echo(value: object) -> str:
    """A value as messages quote it: its repr, cut after ECHO_LENGTH characters with its full length.

    Examples
    --------
    >>> from vandrel_book.schema import echo
    >>> echo("1,000,000"), echo(2.5)
    ("'1,000,000'", '2.5')
    >>> echo("x" * 100_000)
    "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'... (100,000 characters)"
    """
    if isinstance(value, str) and len(value) > ECHO_LENGTH:
        return f"{value[:ECHO_LENGTH]!r}... ({len(value):,} characters)"
    text = repr(value)
    return text if len(text) <= ECHO_LENGTH else f"{text[:ECHO_LENGTH]}... ({len(text):,} characters)"


@dataclasses.dataclass(frozen=True)
class Problem:
    """One bad value: where it is and why it cannot be used.

    ``str(problem)`` reads ``"<source>, row <row>, column '<column>': <reason>"``, leaving out the
    parts that are None.

    Parameters
    ----------
    source : str
        The table: its file name as given, or ``"market"`` / ``"book"`` for a DataFrame.
    row : int or None
        Data rows counted from 1 (in a CSV file with its header on line 1, row N is on line N + 1);
        None for a problem of the whole table, such as a missing column.
    column : str or None
        The column, or None for a problem of the whole table or file.
    reason : str
        Why the value cannot be used, in words.

    Examples
    --------
    >>> from vandrel_book import Problem
    >>> print(Problem("book.csv", 3, "face", "not a finite number: 'abc'"))
    book.csv, row 3, column 'face': not a finite number: 'abc'
    >>> print(Problem("book.csv", None, "face", "missing column"))
    book.csv, column 'face': missing column
    """

    source: str
    row: int | None
    column: str | None
    reason: str

    def __str__(self) -> str:
        where = [self.source]
        if self.row is not None:
            where.append(f"row {self.row}")
        if self.column is not None:
            where.append(f"column {self.column!r}")
        return f"{', '.join(where)}: {self.reason}"


class InputError(ValueError):
    """The inputs were refused; ``problems`` lists every bad value found.

    Raised before anything is computed. The message counts the problems and lists them, one a line.

    Parameters
    ----------
    problems : Iterable[Problem]
        Every bad value found, kept as the list ``problems``.

    Examples
    --------
    >>> from vandrel_book import InputError, Problem
    >>> error = InputError([Problem("book", 2, "face", "a position's face amount cannot be 0")])
    >>> print(error)
    1 problem(s) in the input:
    book, row 2, column 'face': a position's face amount cannot be 0
    >>> error.problems[0].column
    'face'
    """

    def __init__(self, problems: Iterable[Problem]) -> None:
        self.problems = list(problems)
        super().__init__(f"{len(self.problems)} problem(s) in the input:\n" + "\n".join(map(str, self.problems)))


TableSource: TypeAlias = str | pathlib.Path | pd.DataFrame


def read_table(source: TableSource, name: str) -> tuple[pd.DataFrame, str]:
    """The table and the name problems are reported under: the file name, or ``name`` for a DataFrame.

    CSV cells are read as text, so that every value is parsed (and reported) here.
    """
    if isinstance(source, pd.DataFrame):
        return source.reset_index(drop=True), name
    path = pathlib.Path(source)
    label = str(path)
    try:
        if path.suffix.lower() == ".parquet":
            return pd.read_parquet(path), label
        if path.suffix.lower() == ".csv":
            return pd.read_csv(path, dtype=str, keep_default_na=False, skipinitialspace=True), label
    except (OSError, ValueError) as exc:
        raise InputError([Problem(label, None, None, f"cannot be read: {exc}")]) from exc
    raise InputError([Problem(label, None, None, "is neither a .csv nor a .parquet file")])


class _Checker:
    """Parses the columns of one table, noting each value it cannot use.

    Each column is parsed once, whatever asks for it, so that each bad value is noted once.
    """

    def __init__(self, table: pd.DataFrame, source: str) -> None:
        # A DataFrame may repeat a column name (a file cannot): the first is read, and the repetition
        # is a problem of each column read.
        repeated = table.columns.duplicated()
        self._repeated = set(table.columns[repeated])
        self.table = table.loc[:, ~repeated]
        self.source = source
        self.problems: list[Problem] = []
        self.rows = len(table)
        self._parsed: dict[tuple[str, str], Any] = {}
        # Problems of a whole column, noted once: ("missing" or "repeated", column).
        self._noted: set[tuple[str, str]] = set()
        # The row of self.table that each row of the input is: itself, but in a checker of alike().
        self._row_of = np.arange(self.rows)

    def alike(self, names: Iterable[str]) -> _Checker:
        """A checker of the distinct rows of the table in these columns (rows the same in each, in
        type and bits), each the first row of its kind: it parses and checks each once, and notes
        with this checker's problems a problem of one for every row like it, in row order.
        every() gives its values back for every row."""
        row_of = _alike_rows(self.table[[name for name in names if name in self.table.columns]])
        first = np.flatnonzero(~pd.Series(row_of).duplicated().to_numpy())
        # A copy shares the problems, and the notes of whole columns.
        checker = copy.copy(self)
        checker.table = self.table.iloc[first].reset_index(drop=True)
        checker.rows = len(first)
        checker._parsed = {}
        checker._row_of = row_of
        return checker

    def every(self, values: pd.Series) -> pd.Series:
        """Values of the rows checked given back for every row of the input."""
        return values.iloc[self._row_of].reset_index(drop=True)

    def report(self, mask: Any, column: str | None, reason: str | Callable[[int], str]) -> None:
        """A problem for each row of mask, and every row of the input like it; reason is one text, or
        the text for a row position of the table checked."""
        mask = np.asarray(mask, dtype=bool)
        if not mask.any():
            return
        for position in np.flatnonzero(mask[self._row_of]).tolist():
            text = reason if isinstance(reason, str) else reason(int(self._row_of[position]))
            self.problems.append(Problem(self.source, position + 1, column, text))

    def _note_once(self, what: str, name: str, reason: str) -> None:
        if (what, name) not in self._noted:
            self._noted.add((what, name))
            self.problems.append(Problem(self.source, None, name, reason))

    def has(self, name: str, required: bool) -> bool:
        if name in self.table.columns:
            return True
        if required:
            self._note_once("missing", name, "missing column")
        return False

    def _once(self, what: str, name: str, parse: Callable[[pd.Series], Any]) -> Any:
        if name in self._repeated:
            self._note_once("repeated", name, "the column is repeated: give it once")
        if (what, name) not in self._parsed:
            raw = self.table[name] if name in self.table.columns else pd.Series(
                [None] * self.rows, index=self.table.index, dtype=object)
            self._parsed[what, name] = parse(raw)
        return self._parsed[what, name]

    @staticmethod
    def _is_text(raw: pd.Series) -> bool:
        """Whether the column's values are read from their text: all but real numbers, booleans and
        timestamps (categories and complex numbers too)."""
        types = pd.api.types
        return not ((types.is_numeric_dtype(raw.dtype) and not types.is_complex_dtype(raw.dtype))
                    or types.is_datetime64_any_dtype(raw.dtype))

    def text(self, name: str) -> pd.Series:
        """Stripped text, "" where blank."""
        def parse(raw: pd.Series) -> pd.Series:
            if isinstance(raw.dtype, pd.StringDtype):
                # Text already: trimmed where it lies, with no object for each value.
                return raw.astype(str).fillna("").str.strip()
            return raw.astype(object).where(raw.notna(), "").astype(str).str.strip()
        return self._once("text", name, parse)

    def blank(self, name: str) -> np.ndarray:
        """Where the column has no value: an empty cell, None, or NaN (pandas' missing marker)."""
        return self._once("blank", name, lambda raw: self.text(name).eq("").to_numpy() if self._is_text(raw)
                          else raw.isna().to_numpy())

    def require(self, name: str, where: Any) -> None:
        """A problem for each row of ``where`` with no value in the column."""
        if name in self.table.columns:
            self.report(self.blank(name) & np.asarray(where, dtype=bool), name, "missing value")

    def forbid(self, name: str, where: Any, reason: str) -> None:
        """A problem for each row of ``where`` with a value in the column."""
        if name in self.table.columns:
            self.report(~self.blank(name) & np.asarray(where, dtype=bool), name, reason)

    def number(self, name: str) -> pd.Series:
        """Floats, NaN where blank or bad; a bad value is noted."""
        def parse(raw: pd.Series) -> pd.Series:
            blank = self.blank(name)
            if self._is_text(raw) or pd.api.types.is_bool_dtype(raw.dtype):
                # Few distinct values in many rows: each is parsed once.
                codes, distinct = pd.factorize(self.text(name))
                texts = pd.Series(distinct)
                parsed = pd.to_numeric(texts.where(texts.ne(""), None), errors="coerce").astype(float)
                values = pd.Series(parsed.to_numpy()[codes], index=self.table.index)
            else:
                values = raw.astype(float)
            bad = ~blank & ~np.isfinite(values.to_numpy())
            self.report(bad, name, lambda i: f"not a finite number: {echo(raw.iloc[i])}")
            return values.where(~bad)
        return self._once("number", name, parse)

    def dates(self, name: str) -> pd.Series:
        """Timestamps, NaT where blank or bad; a bad value is noted."""
        def parse(raw: pd.Series) -> pd.Series:
            if pd.api.types.is_datetime64_any_dtype(raw.dtype):
                values = pd.to_datetime(raw)
                # A date with a time zone is the day it names there.
                values = values if values.dt.tz is None else values.dt.tz_localize(None)
            else:
                blank = self.blank(name)
                values = pd.to_datetime(raw.astype(object).where(~blank, None), format="%Y-%m-%d", errors="coerce")
                bad = ~blank & values.isna().to_numpy()
                self.report(bad, name, lambda i: f"not a date (YYYY-MM-DD): {echo(raw.iloc[i])}")
            outside = values.notna().to_numpy() & ~values.between(pd.Timestamp(FIRST_DATE),
                                                                  pd.Timestamp(LAST_DATE)).to_numpy()
            self.report(outside, name, lambda i: f"{echo(raw.iloc[i])} is outside the dates the job supports, "
                                                 f"{FIRST_DATE} to {LAST_DATE}")
            return values.where(~outside)
        return self._once("dates", name, parse)

    def choice(self, name: str, choices: Mapping[str, str], what: str) -> pd.Series:
        """The canonical choice for each value (case, and "/" or "-" for "_", do not matter), "" where
        blank or bad; a bad value is noted with the choices."""
        def parse(raw: pd.Series) -> pd.Series:
            # Few distinct values in many rows: each is looked up once.
            codes, uniques = pd.factorize(self.text(name))
            canonical = np.array([choices.get(text.upper().replace("/", "_").replace("-", "_"), "")
                                  for text in uniques], dtype=object)
            unknown = (canonical == "") & (np.asarray(uniques, dtype=object) != "")
            listed = ", ".join(sorted(set(choices.values())))
            self.report(unknown[codes], name, lambda i: f"unknown {what} {echo(raw.iloc[i])}: one of {listed}")
            return pd.Series(canonical[codes], index=self.table.index, dtype=object)
        return self._once("choice", name, parse)


def _value_codes(column: pd.Series) -> np.ndarray:
    """An integer for each value, equal where the values are the same: text for text, bits for
    numbers and dates, -1 for any missing value. Values of other types (objects, say, where hashing
    takes 1 for 1.0 or True) are each taken for a value of their own."""
    dtype = column.dtype
    if isinstance(dtype, pd.CategoricalDtype):
        return column.cat.codes.to_numpy()
    if isinstance(dtype, pd.StringDtype) or (dtype == object and set(map(type, column[column.notna()])) <= {str}):
        return pd.factorize(column)[0]
    if isinstance(dtype, np.dtype) and dtype.kind in "biumMf" and dtype.itemsize in (1, 2, 4, 8):
        # Bits: 0.0 and -0.0 are different values (printed differently).
        return pd.factorize(column.to_numpy().view(f"u{dtype.itemsize}"))[0]
    return np.arange(len(column))


def _alike_rows(table: pd.DataFrame) -> np.ndarray:
    """For each row, the distinct row of the table it is (numbered in order of first appearance)."""
    key, span = np.zeros(len(table), dtype=np.int64), 1
    for _, column in table.items():
        codes = _value_codes(column)
        size = int(codes.max(initial=-1)) + 2
        if span * size >= 2**62:
            key = pd.factorize(key)[0]
            span = int(key.max(initial=0)) + 1
        # -1 is a missing value.
        key, span = key * size + codes + 1, span * size
    return pd.factorize(key)[0]


def _names(names: Iterable[str]) -> dict[str, str]:
    return {name.upper().replace("-", "_").replace("/", "_"): name for name in names}


def _check_rates(check: _Checker, name: str, values: pd.Series, where: Any, what: str) -> None:
    too_big = np.asarray(where, dtype=bool) & (values.abs() >= _RATE_LIMIT).to_numpy()
    check.report(too_big, name, lambda i: f"{what} {values.iloc[i]:g} looks like a percentage: write decimals "
                                          f"({values.iloc[i] / 100:g} for {values.iloc[i]:g} %)")


def _check_prices(check: _Checker, name: str, values: pd.Series, where: Any) -> None:
    where = np.asarray(where, dtype=bool)
    per_100 = where & (values >= _PRICE_LIMIT).to_numpy()
    check.report(per_100, name, lambda i: f"price {values.iloc[i]:g} looks like a price per 100: write it per "
                                          f"unit of face ({values.iloc[i] / 100:g} for {values.iloc[i]:g})")
    check.report(where & (values <= 0.0).to_numpy(), name, "a price must be positive")


def _check_bill_prices(check: _Checker, price: pd.Series, maturity: pd.Series, where: Any,
                       market_date: dt.date) -> None:
    """A bill price above BILL_PRICE_LIMIT, or implying a yield of 100 % a year or more either way
    (simple yield over the days from the market date to maturity), is not the bill's: most likely a
    rate given as a price. Prices already refused, and bills already matured, are left alone."""
    where = np.asarray(where, dtype=bool) & (price > 0).to_numpy() & (price < _PRICE_LIMIT).to_numpy()
    above = where & (price > BILL_PRICE_LIMIT).to_numpy()
    check.report(above, "quote", lambda i: f"bill price {price.iloc[i]:g} is above {BILL_PRICE_LIMIT:g}: a bill pays "
                                           "1 per unit of face at maturity, and no rate prices it much above")
    days = (maturity - pd.Timestamp(market_date)).dt.days
    implied = (1 / price - 1) * 365 / days
    absurd = where & ~above & (days > 0).to_numpy() & (implied.abs() >= _RATE_LIMIT).to_numpy()
    check.report(absurd, "quote", lambda i: f"bill price {price.iloc[i]:g} implies a yield of "
                                            f"{100 * implied.iloc[i]:,.0f} % a year to its maturity in "
                                            f"{days.iloc[i]:.0f} days: a bill's price implies one between -100 % and "
                                            "100 %")


def _lag(text: str) -> tuple[str, bool] | None:
    """A settlement lag as tenor text (``T+n`` for business days) and whether it is within LAG_LIMITS or
    BUSINESS_LAG_LIMIT; None if the text is none."""
    business = _BUSINESS_LAG.fullmatch(text)
    if business is not None:
        digits = business[1].lstrip("0") or "0"
        return f"T+{digits}", len(digits) <= 2 and int(digits) <= BUSINESS_LAG_LIMIT
    match = _LAG.fullmatch(text)
    if match is None:
        return None
    sign, digits, unit = match[1], match[2].lstrip("0") or "0", (match[3] or "D").upper()
    # Compared as text first: the count may have more digits than any integer the library holds.
    return f"{digits}{unit}", not sign and len(digits) <= 3 and int(digits) <= LAG_LIMITS[unit]


def _check_lags(check: _Checker, name: str) -> pd.Series:
    text = check.text(name)
    codes, uniques = pd.factorize(text)
    lags = [_lag(value) for value in uniques]
    unreadable = np.array([lag is None and value != "" for lag, value in zip(lags, uniques)], dtype=bool)
    outside = np.array([lag is not None and not lag[1] for lag in lags], dtype=bool)
    check.report(unreadable[codes], name, lambda i: f"not a settlement lag such as T+1, 1D or 2D: "
                                                    f"{echo(text.iloc[i])}")
    *most, last = (f"{limit}{unit}" for unit, limit in LAG_LIMITS.items())
    limits = f"{', '.join(most)} or {last}"
    check.report(outside[codes], name, lambda i: f"a settlement lag is T+0 to T+{BUSINESS_LAG_LIMIT}, or 0D to "
                                                 f"{limits}, not {echo(text.iloc[i])}")
    tenors = np.array([lag[0] if lag is not None and lag[1] else "" for lag in lags], dtype=object)
    return pd.Series(tenors[codes], index=text.index, dtype=object)


def check_terms(check: _Checker, where: Any) -> pd.DataFrame:
    """The instrument terms (TERMS but the quote) of the rows in ``where``, typed.

    Problems are noted for those rows, and for values no row could have anywhere.

    Bills get their issue date as dated date, coupon 0 and frequency 0, so that equal instruments
    have equal rows.
    """
    where = np.asarray(where, dtype=bool)
    for name in ("kind", "issue_date", "maturity_date", "day_count", "calendar", "settlement_lag"):
        check.has(name, where.any())
        check.require(name, where)
    kind = check.choice("kind", {"BILL": "bill", "BOND": "bond"}, "kind")
    bond = where & kind.eq("bond").to_numpy()
    bill = where & kind.eq("bill").to_numpy()
    for name in ("coupon", "frequency"):
        check.has(name, bond.any())
        check.require(name, bond)
    for name in BOND_ONLY:
        check.forbid(name, bill, f"a bill has no {name.replace('_', ' ')}")

    terms = pd.DataFrame(index=check.table.index)
    terms["kind"] = kind
    terms["issue_date"] = check.dates("issue_date")
    dated = check.dates("dated_date")
    terms["dated_date"] = dated.where(dated.notna(), terms["issue_date"])
    terms["maturity_date"] = check.dates("maturity_date")
    late = where & (terms["maturity_date"] <= terms["issue_date"]).to_numpy()
    check.report(late, "maturity_date", "the maturity is not after the issue date")
    check.report(bond & ~late & (terms["maturity_date"] <= terms["dated_date"]).to_numpy(), "maturity_date",
                 "the maturity is not after the dated date")

    coupon = check.number("coupon")
    _check_rates(check, "coupon", coupon, bond, "coupon")
    check.report(bond & (coupon < 0).to_numpy(), "coupon", "a coupon cannot be negative")
    check.report(bill & coupon.notna().to_numpy() & coupon.ne(0).to_numpy(), "coupon", "a bill pays no coupon")
    terms["coupon"] = coupon.where(~bill, 0.0)

    frequency = check.number("frequency")
    unknown = bond & frequency.notna().to_numpy() & ~frequency.isin(FREQUENCIES).to_numpy()
    check.report(unknown, "frequency", lambda i: f"payments per year must be 1, 2, 4 or 12, not "
                                                 f"{frequency.iloc[i]:g}")
    terms["frequency"] = frequency.where(bond & ~unknown, 0).fillna(0).astype(int)

    day_count = check.choice("day_count", {**_names(vd.DCM.__members__), ICMA: ICMA}, "day count")
    unsupported = where & day_count.ne("").to_numpy() & ~day_count.isin(DAY_COUNTS).to_numpy()
    check.report(unsupported, "day_count", lambda i: f"the library cannot count days by {day_count.iloc[i]}: "
                                                     f"one of {', '.join(DAY_COUNTS)}")
    bill_day_counts = [name for name in DAY_COUNTS if name != ICMA]
    check.report(bill & day_count.eq(ICMA).to_numpy(), "day_count",
                 f"a bill pays no coupon to accrue by {ICMA}: it counts days by one of {', '.join(bill_day_counts)}")
    terms["day_count"] = day_count.where(~unsupported, "")
    coupon_dates = check.choice("coupon_dates", {name: name for name in COUPON_DATES}, "coupon-date rule")
    terms["coupon_dates"] = coupon_dates.replace("", DEFAULTS["coupon_dates"]).where(kind.eq("bond"), "")
    terms["calendar"] = check.choice("calendar", _names(HOLIDAY_RULES), "calendar")
    terms["settlement_lag"] = _check_lags(check, "settlement_lag")
    terms["business_day_convention"] = check.choice(
        "business_day_convention", _names(vd.BDC.__members__), "business-day convention").replace(
        "", DEFAULTS["business_day_convention"])
    yield_type = check.choice("yield_type", _names(rates.YieldCalcType.__members__), "yield type")
    terms["yield_type"] = yield_type.replace("", DEFAULTS["yield_type"]).where(kind.eq("bond"), "")
    return terms


def check_quotes(check: _Checker, terms: pd.DataFrame, required: Any, optional: Any, market_date: dt.date
                 ) -> pd.DataFrame:
    """Quote and quote type of the instruments of these terms, checked.

    Both are needed on the ``required`` rows, both or neither on the ``optional`` ones. The quote
    type must suit the kind, a rate be decimal and a price per unit of face, a bill's one it can
    have on the market date."""
    kind = terms["kind"]
    required, optional = np.asarray(required, dtype=bool), np.asarray(optional, dtype=bool)
    where = required | optional
    for name in ("quote", "quote_type"):
        check.has(name, required.any())
        check.require(name, required)
    quote = check.number("quote")
    quote_type = check.choice("quote_type", _names(rates.QuoteType.__members__), "quote type")
    check.report(optional & check.blank("quote") & ~check.blank("quote_type"), "quote",
                 "missing value: the row has a quote type")
    check.report(optional & ~check.blank("quote") & check.blank("quote_type"), "quote_type",
                 "missing value: the row has a quote")
    suits = np.logical_or.reduce([kind.eq(k).to_numpy() & quote_type.isin(types).to_numpy()
                                  for k, types in QUOTE_TYPES.items()])
    wrong_kind = where & quote_type.ne("").to_numpy() & kind.isin(QUOTE_TYPES).to_numpy() & ~suits
    check.report(wrong_kind, "quote_type", lambda i: f"a {kind.iloc[i]} is not quoted by {quote_type.iloc[i]}: "
                                                     f"one of {', '.join(sorted(QUOTE_TYPES[kind.iloc[i]]))}")
    _check_rates(check, "quote", quote, where & quote_type.eq("RATE").to_numpy(), "rate")
    _check_prices(check, "quote", quote, where & quote_type.isin(PRICE_QUOTES).to_numpy())
    bill_priced = where & (kind.eq("bill") & quote_type.eq("PRICE")).to_numpy()
    _check_bill_prices(check, quote, terms["maturity_date"], bill_priced, market_date)
    return pd.DataFrame({"quote": quote, "quote_type": quote_type})


def _check_unique(check: _Checker, name: str) -> pd.Series:
    ids = check.text(name)
    check.require(name, np.ones(check.rows, dtype=bool))
    repeated = ids.ne("") & ids.duplicated()
    check.report(repeated, name, lambda i: f"{echo(ids.iloc[i])} is repeated")
    return ids


@dataclasses.dataclass(frozen=True)
class Market:
    """The validated market: one row per curve instrument, ``id`` and the TERMS columns.

    Made by :func:`load_inputs`.

    Parameters
    ----------
    instruments : pandas.DataFrame
        One row per curve instrument, in the order of the input: ``id``, ``kind`` (``"bill"`` or
        ``"bond"``), ``issue_date``, ``dated_date`` (a bill's is its issue date), ``maturity_date``
        (Timestamps), ``coupon`` (annual, decimal; 0 for a bill), ``quote`` (decimal rate or price per
        unit of face), ``quote_type``, ``day_count`` (``ACT_ACT_ICMA`` too), ``frequency`` (coupons a
        year; 0 for a bill), ``coupon_dates`` (``"BACKWARD"`` or ``"FORWARD"``; ``""`` for a bill),
        ``calendar``, ``settlement_lag`` (tenor text such as ``"1D"``, or ``"T+1"`` for business days),
        ``business_day_convention`` and ``yield_type`` (``""`` for a bill), the names in upper case as
        the library spells them.
    source : str
        Where the market came from: the file name as given, or ``"market"`` for a DataFrame.
    """

    instruments: pd.DataFrame
    source: str


@dataclasses.dataclass(frozen=True)
class Book:
    """The validated book.

    ``positions``: position_id, instrument_id, face and ``instrument``, the row of ``instruments``
    (distinct TERMS, quote included) that the position holds (positions holding equal instruments
    share a row), then the book's own columns, as they were read.

    Made by :func:`load_inputs`.

    Parameters
    ----------
    positions : pandas.DataFrame
        One row per position, in book order: ``position_id``, ``instrument_id``, ``face`` (money,
        negative for a short position), ``instrument`` (an integer key into ``instruments``), then
        the book's columns that are none of :data:`BOOK_COLUMNS` (``desk``, ``portfolio``, ...).
    instruments : pandas.DataFrame
        The distinct instruments the positions hold, indexed by that key, with the columns of
        :class:`Market` but ``id``: a market instrument's terms and quote (or the position's own mark),
        or the terms a position gives.
    source : str
        Where the book came from: the file name as given, or ``"book"`` for a DataFrame.
    """

    positions: pd.DataFrame
    instruments: pd.DataFrame
    source: str
    absent: tuple[int, ...] = ()
    """Rows of the book (counted from 0) left out of ``positions``.

    They name an instrument the market does not have: only a book checked against two markets
    (:func:`load_snapshots`) may have them."""


def check_market(table: pd.DataFrame, source: str, market_date: dt.date) -> tuple[Market, list[Problem]]:
    check = _Checker(table, source)
    everywhere = np.ones(check.rows, dtype=bool)
    check.has("id", True)
    ids = _check_unique(check, "id")
    terms = check_terms(check, everywhere)
    terms[["quote", "quote_type"]] = check_quotes(check, terms, everywhere, ~everywhere, market_date)
    matured = (terms["maturity_date"] <= pd.Timestamp(market_date)).to_numpy()
    check.report(matured, "maturity_date", f"matures on or before the market date {market_date}")
    same_day = terms["maturity_date"].notna() & terms["maturity_date"].duplicated(keep=False)
    check.report(same_day, "maturity_date", "another curve instrument matures on the same day: a curve has one "
                                            "pillar per date")
    if check.rows == 0:
        check.problems.append(Problem(source, None, None, "no curve instruments"))
    if not FIRST_DATE <= market_date <= LAST_DATE:
        check.problems.append(Problem(source, None, None, f"the market date {market_date} is outside the dates the "
                                                          f"job supports, {FIRST_DATE} to {LAST_DATE}"))
    return Market(terms.assign(id=ids)[["id", *TERMS]], source), check.problems


BOOK_COLUMNS = ("position_id", "instrument_id", "face", *TERMS, "instrument")
"""The columns a book row is read by.

``instrument`` is the key the job gives each position; a book's other columns are its own, carried
to the risk table as they are."""


def check_book(table: pd.DataFrame, source: str, market: Market, market_date: dt.date, *, absent_ok: bool = False
               ) -> tuple[Book, list[Problem]]:
    check = _Checker(table, source)
    everywhere = np.ones(check.rows, dtype=bool)
    for name in ("position_id", "instrument_id", "face"):
        check.has(name, True)
    position_ids = _check_unique(check, "position_id")
    # Positions on one instrument repeat its columns: each distinct row of them is checked once.
    distinct = check.alike(["instrument_id", *TERMS])
    instrument_ids = distinct.text("instrument_id")
    distinct.require("instrument_id", np.ones(distinct.rows, dtype=bool))
    face = check.number("face")
    check.require("face", everywhere)
    check.report(face.eq(0).to_numpy(), "face", "a position's face amount cannot be 0")
    check.report(face.abs().gt(FACE_LIMIT).to_numpy(), "face",
                 lambda i: f"a face amount is at most {FACE_LIMIT:g} in absolute value, not {face.iloc[i]:g}")

    # A repeated or missing market id is a problem of the market: positions see the first instrument of an id.
    ids = market.instruments["id"]
    market_terms = market.instruments[ids.ne("").to_numpy() & ~ids.duplicated().to_numpy()].set_index("id")
    gives_terms = ~np.logical_and.reduce([distinct.blank(name) for name in TERMS
                                          if name not in ("quote", "quote_type")])
    in_market = instrument_ids.isin(market_terms.index).to_numpy()
    distinct.report(gives_terms & in_market, "instrument_id",
                    "names a market instrument and also gives terms: give one or the other")
    unknown = ~gives_terms & ~in_market & instrument_ids.ne("").to_numpy()
    if not absent_ok:
        distinct.report(unknown, "instrument_id", lambda i: f"{echo(instrument_ids.iloc[i])} is not a market "
                                                            "instrument and the row gives no terms")
    own = gives_terms & ~in_market
    held = in_market & ~gives_terms
    terms = check_terms(distinct, own)
    # A position on a market instrument takes its terms, and its quote unless it has one of its own.
    terms.loc[held] = market_terms.loc[instrument_ids[held], terms.columns].set_axis(terms.index[held])
    quotes = check_quotes(distinct, terms, own, held, market_date)
    market_quoted = pd.Series(held, index=terms.index) & quotes["quote_type"].eq("")
    market_quotes = market_terms.loc[instrument_ids[market_quoted], ["quote", "quote_type"]]
    quotes.loc[market_quoted] = market_quotes.set_axis(terms.index[market_quoted])
    terms[["quote", "quote_type"]] = quotes

    key = terms.groupby(TERMS, sort=False, dropna=False).ngroup()
    first = ~key.duplicated().to_numpy()
    instruments = terms.loc[first, TERMS].set_axis(key[first].to_numpy())
    positions = pd.DataFrame({"position_id": position_ids, "instrument_id": distinct.every(instrument_ids),
                              "face": face, "instrument": distinct.every(key)})
    if "instrument" in check.table.columns:
        check.problems.append(Problem(source, None, "instrument", "the job keys positions by this name: name the "
                                                                  "book's own column otherwise"))
    own = [name for name in check.table.columns if name not in BOOK_COLUMNS]
    positions[own] = check.table[own].reset_index(drop=True)
    absent = distinct.every(pd.Series(unknown)).to_numpy() if absent_ok else np.zeros(len(positions), dtype=bool)
    positions = positions[~absent]
    instruments = instruments.loc[instruments.index.isin(positions["instrument"])]
    return Book(positions, instruments, source, tuple(np.flatnonzero(absent).tolist())), check.problems


def _not_business_days(market: Market) -> list[Problem]:
    """Curve instruments maturing on a weekend or holiday of their calendar.

    The zero curve solves an instrument's pillar at its maturity date, and the last flow is paid on
    the next business day instead: such an instrument would leave its pillar unsolved.
    """
    problems = []
    terms = market.instruments
    for row, (maturity, calendar) in enumerate(zip(terms["maturity_date"], terms["calendar"])):
        if pd.isna(maturity) or not calendar:
            continue
        day = maturity.date()
        if day.weekday() >= 5 or day in holiday_dates(calendar, day.year, day.year):
            problems.append(Problem(market.source, row + 1, "maturity_date",
                                    f"{day} ({day:%A}) is not a business day in {calendar}: a curve instrument "
                                    "must mature on one"))
    return problems


def _unique(problems: Iterable[Problem]) -> list[Problem]:
    return list(dict.fromkeys(problems))


def load_snapshots(markets: tuple[TableSource, TableSource], book: TableSource,
                   market_dates: tuple[dt.date, dt.date]) -> tuple[tuple[Market, Book], tuple[Market, Book]]:
    """Read and check two market snapshots and one book against each.

    For the explanation of the book's P&L from one to the other; every problem of all of them is
    raised as one InputError.

    Each market is checked as :func:`load_inputs` checks it at its date. The book is checked against
    each: a position naming an instrument one market does not have (a bill that matured, a bond
    issued since) is left out of that side's positions (:attr:`Book.absent`) rather than refused; a
    position neither market has is refused. A problem of the book found at both dates is reported
    once.

    Parameters
    ----------
    markets : tuple of two str, pathlib.Path or pandas.DataFrame
        The earlier and the later market, as :func:`load_inputs` takes one.
    book : str, pathlib.Path or pandas.DataFrame
        The positions.
    market_dates : tuple[datetime.date, datetime.date]
        The dates of the two markets.

    Returns
    -------
    tuple[tuple[Market, Book], tuple[Market, Book]]
        Each market with the book as checked against it.

    Raises
    ------
    InputError
        Listing every problem of the three tables.
    """
    problems: list[Problem] = []
    checked_markets: list[Market] = []
    for name, source, market_date in zip(("earlier market", "later market"), markets, market_dates):
        try:
            checked, found = check_market(*read_table(source, name), market_date)
        except InputError as exc:
            problems += exc.problems
            continue
        problems += found or _not_business_days(checked)
        checked_markets.append(checked)
    try:
        table, source = read_table(book, "book")
    except InputError as exc:
        raise InputError(problems + exc.problems) from exc
    if len(checked_markets) < 2:
        raise InputError(problems)
    books = []
    for market, market_date in zip(checked_markets, market_dates):
        checked_book, found = check_book(table, source, market, market_date, absent_ok=True)
        problems += found
        books.append(checked_book)
    for row in sorted(set(books[0].absent) & set(books[1].absent)):
        problems.append(Problem(source, row + 1, "instrument_id", f"{echo(table['instrument_id'].iloc[row])} is in "
                                                                  "neither market and the row gives no terms"))
    if problems:
        raise InputError(_unique(problems))
    return (checked_markets[0], books[0]), (checked_markets[1], books[1])


def load_inputs(market: TableSource, book: TableSource, market_date: dt.date) -> tuple[Market, Book]:
    """Read and check the market and the book; every problem of both is raised as one InputError.

    The columns of both tables are described in the package documentation (:mod:`vandrel_book`).
    Beyond each value's own checks, the market must have at least one instrument, unique ids, no two
    maturities on the same day, no instrument maturing on or before the market date, and every
    maturity on a business day of its calendar; a book position names a market instrument or gives
    terms of its own, not both.

    Parameters
    ----------
    market : str, pathlib.Path or pandas.DataFrame
        The curve instruments: a ``.csv`` or ``.parquet`` file, or a DataFrame.
    book : str, pathlib.Path or pandas.DataFrame
        The positions: a ``.csv`` or ``.parquet`` file, or a DataFrame.
    market_date : datetime.date
        The valuation date.

    Returns
    -------
    tuple[Market, Book]
        The validated tables.

    Raises
    ------
    InputError
        Listing every problem of both tables (a file that cannot be read, or is neither CSV nor
        Parquet, is one problem).

    Examples
    --------
    >>> import datetime as dt
    >>> import pandas as pd
    >>> from vandrel_book import InputError, example_market_path, load_inputs
    >>> MARKET = example_market_path()
    >>> book = pd.DataFrame({"position_id": ["P1", "P2"], "instrument_id": ["T 4.000 02/15/34", "T 4.000 02/15/34"],
    ...                      "face": [1e6, -250_000]})
    >>> market, checked = load_inputs(MARKET, book, dt.date(2024, 3, 28))
    >>> len(market.instruments), len(checked.instruments)
    (25, 1)
    >>> checked.positions
      position_id     instrument_id       face  instrument
    0          P1  T 4.000 02/15/34  1000000.0           0
    1          P2  T 4.000 02/15/34  -250000.0           0

    Every problem is reported at once:

    >>> bad = pd.DataFrame({"position_id": ["P1", "P1"], "instrument_id": ["T 4.000 02/15/34", "NOPE"],
    ...                     "face": [1e6, 0]})
    >>> try:
    ...     load_inputs(MARKET, bad, dt.date(2024, 3, 28))
    ... except InputError as exc:
    ...     for problem in exc.problems:
    ...         print(problem)
    book, row 2, column 'position_id': 'P1' is repeated
    book, row 2, column 'face': a position's face amount cannot be 0
    book, row 2, column 'instrument_id': 'NOPE' is not a market instrument and the row gives no terms
    """
    problems: list[Problem] = []
    tables = {}
    for name, source in (("market", market), ("book", book)):
        try:
            tables[name] = read_table(source, name)
        except InputError as exc:
            problems += exc.problems
    if "market" not in tables:
        raise InputError(problems)
    checked_market, market_problems = check_market(*tables["market"], market_date)
    problems += market_problems or _not_business_days(checked_market)
    if "book" not in tables:
        raise InputError(problems)
    checked_book, book_problems = check_book(*tables["book"], checked_market, market_date)
    problems += book_problems
    if problems:
        raise InputError(problems)
    return checked_market, checked_book
