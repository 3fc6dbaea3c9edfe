"""Whatever Python does with the module, the interpreter survives it.

Every registered call (functions, constructors, methods, property getters and setters, found from
the module itself, see surface.py) either returns a value of the type its signature documents (the
stubs say the same, see test_stubs.py) or raises ValueError, RuntimeError, TypeError, IndexError or
OverflowError, and a failing call gives up within a second. Arguments range over their whole types
(see strategies.py); objects may come out of earlier calls and be shared with them. A table puts
None and uninitialised objects in every object position, and every object goes through pickle.

Hypothesis profiles, chosen by VANDREL_HYPOTHESIS_PROFILE:
- "default": a few examples per call, the same on every run (derandomized), for CI;
- "long": a thousand examples per call, new ones on every run, for a search by hand (hours for
  the whole surface; -k narrows it to some calls, e.g. -k "Bond._yield or _z_spread"):
      VANDREL_HYPOTHESIS_PROFILE=long .venv/bin/python -m pytest tests/python/test_properties.py -k documented
A failing example is printed as the calls that led to it, objects named: rates.Bond(...) -> bond3.
VANDREL_TIME_FACTOR multiplies the time limits, for builds that run slower (sanitizers).
"""

import os
import pickle
import time

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from conftest import CAL, MARKET_DATE, _bond, _context, exact_message
from strategies import CALLS, FAILURE_SECONDS, Drawer, hang_guard, sample
from surface import CLASSES, parse
from vandrel import rates

D = type(MARKET_DATE)
_COMMON = dict(database=None, deadline=None, print_blob=True,
               suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
settings.register_profile("default", max_examples=8, derandomize=True, **_COMMON)
settings.register_profile("long", max_examples=1000, **_COMMON)
settings.load_profile(os.environ.get("VANDREL_HYPOTHESIS_PROFILE", "default"))


@pytest.mark.parametrize("call", CALLS, ids=str)
@given(data=st.data())
def test_call_returns_its_documented_type_or_fails_cleanly_in_time(call, data):
    with hang_guard():
        drawer = Drawer(data)
        drawer.warm_up()
        drawer.call(call, [drawer.value(t) for t in call.params])


# Calls that cannot succeed but may take long to find it out: each must give up in time.
def _measure_without_flows_left(measure):
    def call():
        # Quoted by dirty price, the bond settles on its maturity date: no flow can match the price.
        bond = _bond(quote=1.0, quote_type=rates.QuoteType.DIRTY_PRICE)
        return measure(bond, rates.RiskYieldCurveSet(sample(rates.ZeroCurve)), _context(D(2029, 1, 11)))
    return call


def _century_monthly_bond_yield():
    bond = _bond(D(2124, 1, 15), quote=-1.0, quote_type=rates.QuoteType.CLEAN_PRICE, pay_freq="1M")
    return bond._yield(_context())


def _simple_yield_in_the_last_year():
    bond = _bond(D(9999, 12, 31), quote=-1.0, quote_type=rates.QuoteType.CLEAN_PRICE, pay_freq="1M",
                 yield_type=rates.YieldCalcType.SIMPLE_YIELD, dated=D(9900, 1, 15))
    return bond._yield(_context(D(9999, 6, 1)))


def _daily_coupons_for_eight_thousand_years():
    # STREET prices need a frequency of whole months or a year, whatever the length of the schedule.
    bond = _bond(D(9999, 12, 31), pay_freq="1D", dated=D(2024, 1, 15))
    return bond._dirty_price(_context())


@pytest.mark.parametrize("call", [
    _measure_without_flows_left(rates.Bond._convexity),
    _measure_without_flows_left(rates.Bond._dv01),
    _century_monthly_bond_yield,
    _simple_yield_in_the_last_year,
    _daily_coupons_for_eight_thousand_years,
], ids=["convexity without flows", "dv01 without flows", "century monthly bond yield", "simple yield in 9999",
        "street price of daily coupons"])
def test_hopeless_calls_give_up_in_time(call):
    start = time.perf_counter()
    with hang_guard(), pytest.raises(RuntimeError, match=exact_message("Caught an unknown exception!")):
        call()
    elapsed = time.perf_counter() - start
    assert elapsed <= FAILURE_SECONDS, f"gave up after {elapsed:.2f} s"


# None where a shared instrument or curve handle is expected is an empty handle, which these
# refuse as a value; (call name, argument index).
_EMPTY_HANDLE_REFUSALS = {("rates.ZeroCurve", 2), ("rates.NSSBondCurve", 3), ("rates.RiskYieldCurveSet", 0),
                          ("rates.Bill._z_spread", 2), ("rates.Bond._z_spread", 2)}
_PLAIN = {"float": 0.05, "int": 1, "str": CAL, "datetime.date": MARKET_DATE, "object": 1}


def _holding(head, args, path, bad):
    """A valid value of the type with bad at path (indices into the type's arguments), if given."""
    if path == ():
        return bad
    if head in _PLAIN:
        return _PLAIN[head]
    if head in CLASSES:
        return sample(CLASSES[head])
    inner = [_holding(*arg, path[1:] if path and path[0] == i else None, bad) for i, arg in enumerate(args)]
    if head == "list":
        return inner
    if head == "tuple":
        return tuple(inner)
    if head == "dict":
        return {CAL: inner[1]}
    raise AssertionError(f"no value for the type {head}")


def _class_slots(head, args, path=()):
    """(path, class) of every registered class a type holds."""
    if head in CLASSES:
        yield path, CLASSES[head]
    for i, arg in enumerate(args):
        yield from _class_slots(*arg, path + (i,))


def _uninitialised(cls):
    return cls.__new__(cls)


def _bad_object_cases():
    for call in CALLS:
        for index, type_text in enumerate(call.params):
            # Pickle's __setstate__ initialises an instance made by __new__, as __init__ does.
            if index == 0 and call.name.endswith(".__setstate__"):
                continue
            for path, expected in _class_slots(*parse(type_text)):
                kinds = [("None", None)] + [(f"uninitialised {c.__name__}", c) for c in CLASSES.values()
                                            if issubclass(c, expected)]
                for kind, cls in kinds:
                    yield pytest.param(call, index, path, expected, cls, id=f"{call.name}-{index}{list(path)}-{kind}")


@pytest.mark.parametrize("call, index, path, expected, cls", list(_bad_object_cases()))
def test_none_or_uninitialised_object_is_refused(call, index, path, expected, cls):
    bad = None if cls is None else _uninitialised(cls)
    args = [_holding(*parse(t), path if i == index else None, bad) for i, t in enumerate(call.params)]
    if cls is None and (call.name, index) in _EMPTY_HANDLE_REFUSALS:
        with pytest.raises(ValueError):
            call.func(*args)
        return
    with pytest.raises(TypeError) as info:
        call.func(*args)
    assert expected.__name__ in str(info.value) or (cls is not None and cls.__name__ in str(info.value))


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
@pytest.mark.parametrize("make", [sample, _uninitialised], ids=["built", "uninitialised"])
@pytest.mark.parametrize("cls", CLASSES.values(), ids=lambda c: c.__name__)
def test_pickling_works_or_is_refused(cls, make, protocol):
    obj = make(cls)
    try:
        data = pickle.dumps(obj, protocol=protocol)
    except (TypeError, pickle.PicklingError):
        return
    assert type(pickle.loads(data)) is type(obj)
