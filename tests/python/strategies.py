"""Arguments for any registered call, drawn with Hypothesis from the types in its signature.

Values range over their whole types; most of the time, though, they are the usual ones (dates
around a market date, rates and prices, a calendar the context holds, named members of the
enumerations), so that calls get past their checks into the computations. Objects are built
afresh, taken from earlier calls' results, or shared with objects built before: a curve's
instruments may be re-quoted through the curve, a risk set's shocked curve used again.

Every call goes through check_call, which holds the property under test.
"""

import contextlib
import datetime as dt
import faulthandler
import os
import sys
import time

from hypothesis import note
from hypothesis import strategies as st

from conftest import CAL, MARKET_DATE, TREASURY_NSS_START, _bill, _bond, _context
from surface import CLASSES, callables, classes_in, conforms, parse
from vandrel import core, rates
from vandrel import date as vd

ALLOWED_ERRORS = (ValueError, RuntimeError, TypeError, IndexError, OverflowError)
# Sanitizer builds run several times slower; VANDREL_TIME_FACTOR scales the limits.
TIME_FACTOR = float(os.environ.get("VANDREL_TIME_FACTOR", "1"))
FAILURE_SECONDS = 1.0 * TIME_FACTOR
# An example still running after this long is taken for a hang: the run stops, printing the Python stacks.
HANG_SECONDS = 60.0 * TIME_FACTOR

# Six instruments at least let a Nelson-Siegel-Svensson fit succeed.
MAX_INSTRUMENTS = 8
# A bond's schedule has at most this many rows, and a calibration runs at most this many cost
# evaluations (CalibrationConfig's first argument), so that successful calls stay quick.
MAX_BOND_PERIODS = 2000
MAX_FIT_EVALUATIONS = 100
_UNIT_DAYS = {"D": 1, "W": 7, "M": 28, "Y": 365}


def _mostly(usual, anything):
    """The usual values two times in three."""
    return st.one_of(usual, usual, anything)


ANY_FLOAT = st.one_of(st.floats(), st.sampled_from([0.0, -0.0, float("nan"), float("inf"), float("-inf"), 5e-324,
                                                    2.2e-308, 1e300, -1e300]))
ANY_INT = st.one_of(st.integers(-3, 40), st.integers(-2**31, 2**31 - 1), st.integers(-2**70, 2**70))
ANY_DATE = st.one_of(st.dates(), st.sampled_from([dt.date.min, dt.date.max]), st.datetimes())
# Calendar names: contexts hold some of them, instruments name others.
NAMES = st.sampled_from([CAL, "US", ""])
VALID_TENOR_TEXTS = st.builds("{}{}{}".format, st.sampled_from(["", "", "-"]),
                              _mostly(st.integers(0, 12), st.integers(0, 2**31 - 1)), st.sampled_from("YMWDymwd"))
ANY_TENOR_TEXT = st.one_of(
    VALID_TENOR_TEXTS,
    st.builds("{}{}{}".format, st.sampled_from(["", "-", "+", " "]),
              st.one_of(st.just(""), st.integers(0, 2**64).map(str), st.integers(0, 10**40).map(str)),
              st.sampled_from([*"YMWDymwd", "X", "q", "", "MM", " "])),
)
FLOATS = _mostly(st.floats(-0.1, 1.2), ANY_FLOAT)
TEXTS = _mostly(st.just(CAL), st.one_of(NAMES, ANY_TENOR_TEXT, st.text(max_size=6)))
_SCALARS = {"float": FLOATS, "int": ANY_INT, "str": TEXTS}

RATE_QUOTES = st.floats(-0.02, 0.15)
PRICE_QUOTES = st.floats(0.5, 1.5)
USUAL_DCM = st.sampled_from([vd.DCM.ACT_360, vd.DCM.ACT_365, vd.DCM.ACT_365F, vd.DCM(4)])
USUAL_PAY_FREQ = st.sampled_from(["1M", "3M", "6M", "12M", "1Y"])


def _enumeration(cls):
    return "__members__" in vars(cls)


def _sample_zero_curve():
    return rates.ZeroCurve("Z", MARKET_DATE, [_bill(notional=1.0), _bond()], rates.DiscountingType.CONTINUOUS,
                           rates.InterpolationType.LINEAR, rates.InterpolationType.LINEAR)


def _sample_refdata(cls):
    common = ("UST", "USD", dt.date(2024, 1, 15), dt.date(2029, 1, 15), vd.BDC.FOLLOWING, vd.DCM.ACT_365F, CAL,
              vd.Tenor("2D"), "id", "CUSIP")
    if cls is rates.BondRefData:
        return cls(*common, dt.date(2024, 1, 15), 0.05, vd.Tenor("6M"), rates.YieldCalcType.STREET)
    return cls(*common)


_SAMPLES = {
    "Tenor": lambda: vd.Tenor("6M"),
    "HolidayCalendar": vd.HolidayCalendar,
    "CalibrationConfig": lambda: core.CalibrationConfig(MAX_FIT_EVALUATIONS, 1e-6),
    "BondRefDataConfig": lambda: rates.BondRefDataConfig({}, {}),
    "EvaluationContext": lambda: _context(calibration_config=core.CalibrationConfig(MAX_FIT_EVALUATIONS, 1e-6)),
    "NielsonSiegelSvenssonModel": lambda: rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START),
    "NSSBondCurve": lambda: rates.NSSBondCurve("N", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START),
                                               [_bill(notional=1.0), _bond()], [1.0, 1.0],
                                               rates.DiscountingType.CONTINUOUS),
    "ZeroCurve": _sample_zero_curve,
    "RiskYieldCurveSet": lambda: rates.RiskYieldCurveSet(_sample_zero_curve()),
    "Bill": _bill,
    "Bond": _bond,
    "DebtInstrumentRefdata": lambda: _sample_refdata(rates.DebtInstrumentRefdata),
    "BillRefData": lambda: _sample_refdata(rates.BillRefData),
    "BondRefData": lambda: _sample_refdata(rates.BondRefData),
}


def sample(cls):
    """A fresh, valid instance of a registered class: an enumeration's first member; for a class
    not built directly, a sample of its first registered subclass."""
    if _enumeration(cls):
        return next(iter(cls.__members__.values()))
    if cls.__name__ in _SAMPLES:
        return _SAMPLES[cls.__name__]()
    return sample(next(c for c in CLASSES.values() if c is not cls and issubclass(c, cls)))


def registered_objects(value):
    """The instances of registered classes in a value, at any depth of lists, tuples and dicts."""
    if isinstance(value, (list, tuple)):
        return [o for v in value for o in registered_objects(v)]
    if isinstance(value, dict):
        return [o for v in value.values() for o in registered_objects(v)]
    return [value] if isinstance(value, tuple(CLASSES.values())) else []


@contextlib.contextmanager
def hang_guard():
    """Stops the run, with the Python stacks, if the body is still running after HANG_SECONDS: a
    native call that never returns cannot be interrupted otherwise. The stacks go to the process's
    own standard error, which pytest's capture may have replaced in sys.stderr."""
    faulthandler.dump_traceback_later(HANG_SECONDS, exit=True, file=sys.__stderr__)
    try:
        yield
    finally:
        faulthandler.cancel_dump_traceback_later()


def check_call(call, args, describe=repr):
    """call.func(*args), held to the property: it returns a value of the documented type, or raises
    one of ALLOWED_ERRORS within FAILURE_SECONDS. Returns (True, value) or (False, error)."""
    start = time.perf_counter()
    try:
        value = call.func(*args)
    except ALLOWED_ERRORS as error:
        elapsed = time.perf_counter() - start
        assert elapsed <= FAILURE_SECONDS, f"{describe(call, args)} took {elapsed:.2f} s to fail with {error!r}"
        return False, error
    assert conforms(value, call.result), f"{describe(call, args)} returned {value!r}, not {call.result}"
    return True, value


def _day(date):
    """The date of a datetime.date or datetime.datetime."""
    return date.date() if isinstance(date, dt.datetime) else date


def _shifted(date, days):
    """date moved by days, held within the years a datetime.date can hold."""
    try:
        return date + dt.timedelta(days=days)
    except OverflowError:
        return dt.date.max if days > 0 else dt.date.min


class Drawer:
    """Draws arguments and objects for the calls of one Hypothesis example, keeping what it built
    or was handed back in a pool that later draws may share. Usual dates lie around an anchor,
    mostly MARKET_DATE, sometimes anywhere from year 1 to 9999."""

    def __init__(self, data):
        self.data = data
        self.pool = []
        self.names = {}
        self.anchor = self.draw(_mostly(st.just(MARKET_DATE), st.one_of(st.dates(), st.sampled_from(
            [dt.date(9999, 6, 1), dt.date(1, 1, 31)]))))

    def draw(self, strategy):
        return self.data.draw(strategy)

    def usual(self):
        return self.draw(st.integers(0, 2)) > 0

    def date(self, earliest, latest):
        """A date within [earliest, latest] days of the anchor."""
        return _shifted(self.anchor, self.draw(st.integers(earliest, latest)))

    def member(self, cls):
        return self.draw(st.sampled_from(list(cls.__members__.values())))

    # Reports of failing examples show the calls made, with the objects named.
    def name_of(self, obj):
        return self.names.setdefault(id(obj), f"{type(obj).__name__.lower()}{len(self.names)}")

    def describe_value(self, value):
        if isinstance(value, list):
            return f"[{', '.join(map(self.describe_value, value))}]"
        if isinstance(value, tuple):
            return f"({', '.join(map(self.describe_value, value))}{',' if len(value) == 1 else ''})"
        if isinstance(value, dict):
            return "{" + ", ".join(f"{k!r}: {self.describe_value(v)}" for k, v in value.items()) + "}"
        if registered_objects(value):
            return f"{type(value).__name__}({int(value)})" if _enumeration(type(value)) else self.name_of(value)
        return repr(value)

    def describe(self, call, args):
        return f"{call.name}({', '.join(map(self.describe_value, args))})"

    def call(self, call, args):
        """The call through check_call, noted for the report of a failing example."""
        ok, value = check_call(call, args, self.describe)
        if ok:
            self.pool += registered_objects(value)
        note(f"{self.describe(call, args)} -> {self.describe_value(value) if ok else repr(value)}")
        return ok, value

    def value(self, type_text, depth=2):
        """A value of a type from the signatures."""
        return self._value(*parse(type_text), depth)

    def _value(self, head, args, depth):
        if head in _SCALARS:
            return self.draw(_SCALARS[head])
        if head == "datetime.date":
            return self.date(-400, 11000) if self.usual() else self.draw(ANY_DATE)
        if head == "object":
            if self.draw(st.booleans()):
                return self.draw(st.one_of(st.none(), ANY_INT, ANY_FLOAT, TEXTS))
            return self.instance(self.draw(st.sampled_from(list(CLASSES.values()))), depth)
        if head in CLASSES:
            return self.instance(CLASSES[head], depth)
        if head == "list":
            size = self.draw(st.integers(0, MAX_INSTRUMENTS if args[0][0] in CLASSES else 6))
            return [self._value(*args[0], depth) for _ in range(size)]
        if head == "tuple":
            return tuple(self._value(*arg, depth) for arg in args)
        if head == "dict":
            keys = self.draw(_mostly(st.just([CAL]), st.lists(NAMES, max_size=3, unique=True)))
            return {key: self._value(*args[1], depth) for key in keys}
        raise AssertionError(f"no strategy for the type {head}")

    def arguments(self, call, depth=2):
        """Arguments for a call; for a constructor, ones that keep the object quick to use."""
        if call in CONSTRUCTORS:
            if call.func in _USUAL and self.usual():
                return _USUAL[call.func](self, depth)
            if call.func in _BOUNDED:
                return _BOUNDED[call.func](self, depth)
        return [self.value(t, depth) for t in call.params]

    def instance(self, cls, depth=2):
        """An instance of cls or of a subclass: shared from the pool, built by a constructor, or
        taken from the result of another call (while depth lasts)."""
        shared = [o for o in self.pool if isinstance(o, cls)]
        if shared and self.draw(st.booleans()):
            return self.draw(st.sampled_from(shared))
        options = [c for c in CONSTRUCTORS if issubclass(c.func, cls)]
        if depth > 0:
            options += [c for c, held in PRODUCERS if any(issubclass(h, cls) for h in held)]
        call = self.draw(st.sampled_from(options))
        ok, value = self.call(call, self.arguments(call, depth - 1))
        found = [o for o in registered_objects(value) if isinstance(o, cls)] if ok else []
        if not found:
            found = [sample(cls)]
            self.pool.append(found[0])
            note(f"{self.name_of(found[0])} = sample({cls.__name__})")
        return self.draw(st.sampled_from(found))

    def warm_up(self, most=3):
        """A few calls of any kind first, so that the objects of the call under test may come out
        of earlier calls or have gone through them."""
        for _ in range(self.draw(st.integers(0, most))):
            call = self.draw(st.sampled_from(WARM_UP_CALLS))
            self.call(call, self.arguments(call, 1))

    def tenor(self, texts):
        ok, tenor = self.call(TENOR, [self.draw(texts)])
        return tenor if ok else sample(vd.Tenor)


def _quote(d, quote_types):
    quote_type = d.draw(st.sampled_from(quote_types))
    return d.draw(RATE_QUOTES if quote_type == rates.QuoteType.RATE else PRICE_QUOTES), quote_type


def _usual_bill(d, depth):
    quote, quote_type = _quote(d, [rates.QuoteType.RATE, rates.QuoteType.PRICE])
    return ["UST", "USD", d.date(-180, 0), d.date(7, 365), d.member(vd.BDC), d.draw(USUAL_DCM), CAL, quote, quote_type,
            d.draw(st.sampled_from([1.0, 1e6])), d.tenor(st.sampled_from(["0D", "1D", "2D", "1W"]))]


def _usual_bond(d, depth):
    """A bond with payments left after the anchor."""
    dated = d.date(-3650, 0)
    pay_freq = d.draw(USUAL_PAY_FREQ)
    period = _UNIT_DAYS[pay_freq[-1]] * int(pay_freq[:-1])
    periods = (d.anchor - dated).days // period + d.draw(st.integers(1, 60))
    maturity = _shifted(dated, periods * period + d.draw(_mostly(st.just(0), st.integers(-20, 20))))
    quote, quote_type = _quote(d, [rates.QuoteType.RATE, rates.QuoteType.CLEAN_PRICE, rates.QuoteType.DIRTY_PRICE])
    return ["UST", "USD", dated, dated, maturity, d.member(vd.BDC), d.draw(USUAL_DCM), CAL, quote,
            d.draw(st.floats(0.0, 0.1)), quote_type, 1.0, d.tenor(st.sampled_from(["0D", "1D", "2D"])),
            d.tenor(st.just(pay_freq)), d.member(rates.YieldCalcType)]


def _bounded_bond(d, depth):
    """Bond arguments with a schedule of at most MAX_BOND_PERIODS rows: the maturity lies within that
    many periods of the dated date, whatever the sign or size of the frequency."""
    args = [d.value(t, depth) for t in BOND.params]
    text = d.draw(VALID_TENOR_TEXTS)
    period = max(1, abs(int(text[:-1])) * _UNIT_DAYS[text[-1].upper()])
    args[4] = _shifted(_day(args[3]), d.draw(st.integers(-400, min(MAX_BOND_PERIODS * period, 3_700_000))))
    args[13] = d.tenor(st.just(text))
    return args


def _instruments(d, depth):
    return [d.instance(rates.DebtInstrument, depth) for _ in range(d.draw(st.integers(1, MAX_INSTRUMENTS)))]


def _usual_zero_curve(d, depth):
    return ["Z", d.anchor, _instruments(d, depth), d.member(rates.DiscountingType),
            d.member(rates.InterpolationType), d.member(rates.InterpolationType)]


def _usual_nss_curve(d, depth):
    instruments = _instruments(d, depth)
    return ["N", d.anchor, d.instance(rates.NielsonSiegelSvenssonModel), instruments, [1.0] * len(instruments),
            d.member(rates.DiscountingType)]


def _usual_nss_model(d, depth):
    return [*d.draw(st.tuples(*[st.floats(-0.1, 0.1)] * 4)), *d.draw(st.tuples(*[st.floats(0.1, 30.0)] * 2))]


def _usual_context(d, depth):
    return [d.date(*d.draw(_mostly(st.just((0, 0)), st.just((-5, 5))))), {CAL: vd.HolidayCalendar()},
            core.CalibrationConfig(MAX_FIT_EVALUATIONS, 1e-6), rates.BondRefDataConfig({}, {})]


def _with(cls, position, strategy):
    """Arguments of cls's constructor with the one at position drawn from strategy."""
    def build(d, depth):
        args = [d.value(t, depth) for t in next(c for c in CONSTRUCTORS if c.func is cls).params]
        args[position] = d.draw(strategy)
        return args
    return build


CALLS = callables()
CONSTRUCTORS = [c for c in CALLS if c.func in CLASSES.values()]
TENOR = next(c for c in CONSTRUCTORS if c.func is vd.Tenor)
BOND = next(c for c in CONSTRUCTORS if c.func is rates.Bond)
WARM_UP_CALLS = [c for c in CALLS if c not in CONSTRUCTORS]
# (call, the classes its result holds) for the calls that hand out registered objects.
PRODUCERS = [(c, classes_in(c.result)) for c in WARM_UP_CALLS if classes_in(c.result)]
_USUAL = {
    rates.Bill: _usual_bill,
    rates.Bond: _usual_bond,
    rates.ZeroCurve: _usual_zero_curve,
    rates.NSSBondCurve: _usual_nss_curve,
    rates.NielsonSiegelSvenssonModel: _usual_nss_model,
    core.EvaluationContext: _usual_context,
}
# Constructors otherwise given arguments from anywhere, but within the bounds that keep their objects quick to use.
_BOUNDED = {
    vd.Tenor: _with(vd.Tenor, 0, VALID_TENOR_TEXTS),
    core.CalibrationConfig: _with(core.CalibrationConfig, 0, _mostly(st.integers(20, MAX_FIT_EVALUATIONS),
                                                                      st.integers(-2**31, MAX_FIT_EVALUATIONS))),
    rates.Bond: _bounded_bond,
    **{cls: _with(cls, 0, _mostly(st.sampled_from([int(m) for m in cls.__members__.values()]),
                                  st.one_of(st.integers(-3, 20), st.integers(-2**31, 2**31 - 1))))
       for cls in CLASSES.values() if _enumeration(cls)},
}
