"""Pickling and copying: every object comes back answering every later call bit for bit as the
original would have (caches included), objects shared inside one pickled structure stay shared, and
a state that is not one this library wrote is refused, never trusted."""

import copy
import datetime as dt
import multiprocessing
import pickle

import pytest

from conftest import CAL, MARKET_DATE, TREASURY_BILLS, TREASURY_NSS_START, _bond, _context, _treasury_set
from vandrel import core, rates
from vandrel import date as vd
from vandrel_book.instruments import make_instrument

D = dt.date
LATER = D(2024, 9, 2)
FRIDAY = D(2024, 8, 30)
DATES = [D(2024, 4, 1), D(2025, 3, 3), D(2034, 3, 1), D(2054, 3, 2)]


def holidays_calendar():
    calendar = vd.HolidayCalendar.__new__(vd.HolidayCalendar)
    calendar.__setstate__((1, "US", [D(2024, 3, 4), D(2024, 7, 15)], [0, 6]))
    return calendar


def used_bond():
    """A bond whose caches were filled under a calendar with holidays."""
    bond = _bond(quote=0.97, quote_type=rates.QuoteType.CLEAN_PRICE)
    bond._yield(_context(calendars={CAL: holidays_calendar()}))
    return bond


def in_conventions(kind):
    """An instrument the book job makes with market conventions (no constructor of the module takes
    them): a bill settling T+2, or a bond stepping month-end coupon dates back from its maturity,
    accruing by ACT/ACT ICMA, its caches filled under a calendar with holidays."""
    bond = kind == "bond"
    inst = make_instrument({
        "kind": kind, "issue_date": D(2023, 8, 31), "dated_date": D(2023, 8, 31),
        "maturity_date": D(2030, 8, 31) if bond else D(2024, 12, 26), "coupon": 0.04 if bond else 0.0,
        "quote": 0.97 if bond else 0.05, "quote_type": "CLEAN_PRICE" if bond else "RATE",
        "day_count": "ACT_ACT_ICMA" if bond else "ACT_360", "frequency": 2 if bond else 0,
        "coupon_dates": "BACKWARD" if bond else "", "calendar": CAL, "settlement_lag": "T+2",
        "business_day_convention": "FOLLOWING", "yield_type": "STREET" if bond else ""})
    inst._yield(_context(calendars={CAL: holidays_calendar()}))
    return inst


def conventions_answers(inst, ctx):
    # From a Friday, T+2 settles on Tuesday, 2D on Monday.
    return instrument_answers(inst, ctx) + [inst._get_settlement_date(_context(FRIDAY)), inst._yield(ctx)]


def zero_curve():
    curve = rates.ZeroCurve("UST", MARKET_DATE, _treasury_set(), rates.CONTINUOUS, rates.LOGLINEAR,
                            rates.LOGLINEAR)
    curve._get_df(_context(), DATES[1], vd.DCM.ACT_365F)
    return curve


def nss_curve():
    instruments = _treasury_set()
    curve = rates.NSSBondCurve("NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START),
                               instruments, [1.0] * len(instruments), rates.CONTINUOUS)
    curve._get_df(_context(), DATES[1], vd.DCM.ACT_365F)
    return curve


def risk_set():
    risk = rates.RiskYieldCurveSet(zero_curve())
    risk._get_parallel_curve(0.0001, _context())
    return risk


def refdata():
    lag, freq = vd.Tenor("2D"), vd.Tenor("6M")
    bill = rates.BillRefData("UST", "USD", D(2024, 1, 4), D(2024, 6, 27), vd.BDC.FOLLOWING, vd.DCM.ACT_360, CAL,
                             lag, "B1", "CUSIP")
    bond = rates.BondRefData("UST", "USD", D(2024, 1, 15), D(2034, 1, 15), vd.BDC.FOLLOWING, vd.DCM.ACT_365F, CAL,
                             lag, "N1", "CUSIP", D(2024, 1, 15), 0.04, freq, rates.STREET)
    return bill, bond, rates.BondRefDataConfig({"B1": bill}, {"N1": bond})


def fields(record):
    return [getattr(record, name) for name in ("issuer", "ccy", "issue_date", "maturity_date", "bdc", "dcm",
                                               "calendar", "id", "id_type")] + [record.settlement_lag.__getstate__()]


def curve_answers(curve, ctx):
    return ([curve._get_df(ctx, d, vd.DCM.ACT_365F) for d in DATES]
            + [curve._get_spot_rate(ctx, DATES[2], vd.DCM.ACT_365F)])


def instrument_answers(inst, ctx):
    later = _context(LATER)
    answers = [inst._schedule(ctx), inst._flows(ctx), inst._get_settlement_date(later), inst._flows(later)]
    if isinstance(inst, rates.Bond):
        answers += [inst._accrued_interests(ctx), inst._dirty_price(ctx), inst._yield(ctx)]
    return answers


# Each case: a fresh object, and what to ask it afterwards (its answers; calls that change it included).
CASES = {
    "Tenor": (lambda: vd.Tenor("6M"),
              lambda t, ctx: [t.__getstate__(), vd.add_tenor(MARKET_DATE, t, ctx.calendars[CAL], vd.BDC.FOLLOWING)]),
    "HolidayCalendar": (holidays_calendar,
                        lambda c, ctx: [vd.add_tenor(MARKET_DATE, vd.Tenor("1D"), c, vd.BDC.FOLLOWING), c.__getstate__()]),
    "CalibrationConfig": (lambda: core.CalibrationConfig(500, 1e-8), lambda c, ctx: [c.__getstate__()]),
    "EvaluationContext": (lambda: _context(calendars={CAL: holidays_calendar()}, refdata=refdata()[2]),
                          lambda c, ctx: [c.market_date, list(c.calendars), c.calibration_config.__getstate__(),
                                          fields(c.bonds_refdata.bonds_refdata["N1"]),
                                          used_bond()._flows(c)]),
    "BillRefData": (lambda: refdata()[0], lambda r, ctx: fields(r)),
    "BondRefData": (lambda: refdata()[1], lambda r, ctx: fields(r) + [r.dated_date, r.coupon_rate, r.yield_type]),
    "BondRefDataConfig": (lambda: refdata()[2], lambda c, ctx: [sorted(c.bills_refdata), sorted(c.bonds_refdata)]),
    "Bill": (lambda: rates.Bill("UST", "USD", D(2024, 1, 4), D(2024, 12, 26), vd.BDC.FOLLOWING, vd.DCM.ACT_360, CAL,
                                0.05, rates.RATE, 1e6, vd.Tenor("2D")),
             lambda b, ctx: instrument_answers(b, ctx) + [b._price(ctx), b._yield(ctx)]),
    "Bond": (used_bond, instrument_answers),
    "Bill settling T+2": (lambda: in_conventions("bill"), conventions_answers),
    "Bond in Treasury conventions": (lambda: in_conventions("bond"), conventions_answers),
    "NielsonSiegelSvenssonModel": (lambda: rates.NielsonSiegelSvenssonModel(*TREASURY_NSS_START),
                                   lambda m, ctx: [m._spot_rate(7.5), m._df(7.5, rates.SIMPLE)]),
    "ZeroCurve": (zero_curve, curve_answers),
    "NSSBondCurve": (nss_curve, lambda c, ctx: curve_answers(c, ctx) + [c._get_model().__getstate__()]),
    "RiskYieldCurveSet": (risk_set, lambda r, ctx: curve_answers(r._get_parallel_curve(0.0001, ctx), ctx)
                          + curve_answers(r._get_parallel_curve(-0.0001, ctx), ctx)
                          + [used_bond()._duration(r, ctx)]),
}
COPIES = {f"protocol {p}": (lambda obj, p=p: pickle.loads(pickle.dumps(obj, protocol=p)))
          for p in range(pickle.HIGHEST_PROTOCOL + 1)}
COPIES.update({"copy": copy.copy, "deepcopy": copy.deepcopy})


@pytest.mark.parametrize("how", COPIES.values(), ids=COPIES.keys())
@pytest.mark.parametrize("name", CASES)
def test_a_copy_answers_as_the_original(name, how, ctx):
    make, ask = CASES[name]
    original = make()
    restored = how(original)
    assert type(restored) is type(original) and restored is not original
    assert repr(restored) == repr(original)
    assert ask(restored, ctx) == ask(original, ctx)


def test_enumeration_members_come_back_equal():
    for member in (vd.BDC.PRECEEDING, vd.DCM(4), rates.YieldCalcType(2), rates.InterpolationType.LOGLINEAR):
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            restored = pickle.loads(pickle.dumps(member, protocol=protocol))
            assert type(restored) is type(member) and int(restored) == int(member)


def test_shared_objects_stay_shared(ctx):
    instruments = _treasury_set()
    curve = rates.ZeroCurve("UST", MARKET_DATE, instruments, rates.CONTINUOUS, rates.LINEAR, rates.LINEAR)
    risk = rates.RiskYieldCurveSet(curve)
    curve2, instruments2, risk2 = pickle.loads(pickle.dumps((curve, instruments, risk)))
    assert risk2._get_parallel_curve(0.0, ctx) is curve2
    # The restored curve re-quotes the restored instruments, as the original does its own.
    curve2._set_quotes([(0.06, rates.RATE)])
    assert (instruments2[0].quote, instruments[0].quote) == (0.06, TREASURY_BILLS[0][2])


@pytest.mark.parametrize("state, error", [
    ((2, "6M", 0, 0, 6, 0), ValueError),      # another format
    ((1, "6M", 0, 0, 6), ValueError),         # truncated
    ((), ValueError),
    ("6M", TypeError),                        # not a state
    ((1, "6M", 0, 0, "6", 0), TypeError),     # a field of another type
    ((1, "6X", 0, 0, 6, 0), ValueError),      # a text no tenor has
])
def test_a_foreign_state_is_refused(state, error):
    tenor = vd.Tenor.__new__(vd.Tenor)
    with pytest.raises(error):
        tenor.__setstate__(state)
    with pytest.raises(TypeError, match="is not initialised"):
        tenor.__getstate__()


@pytest.mark.parametrize("cls, state", [
    (vd.HolidayCalendar, (1, "X", [], [0, 1, 2, 3, 4, 5, 6])),   # no business day
    (vd.HolidayCalendar, (1, "X", [], [7])),
    (rates.RiskYieldCurveSet, (1, None, {})),
    (rates.ZeroCurve, (1, "Z", MARKET_DATE, rates.CONTINUOUS, [None], rates.LINEAR, rates.LINEAR, False, {})),
    (rates.Bond, _bond().__getstate__() + ((0, 2, 0),)),                  # conventions no bond has
    (rates.Bill, in_conventions("bill").__getstate__()[:-1] + ((0, 1, 1),)),  # a bill accruing by ICMA
])
def test_a_state_no_object_can_have_is_refused(cls, state):
    with pytest.raises(ValueError):
        cls.__new__(cls).__setstate__(state)


def test_a_live_object_cannot_be_overwritten(ctx):
    bond = used_bond()
    before = bond._flows(ctx)
    with pytest.raises(TypeError, match="already initialised"):
        bond.__setstate__(_bond().__getstate__())
    with pytest.raises(TypeError):
        rates.Bond.__setstate__(vd.Tenor("6M"), bond.__getstate__())
    # A base class's state cannot fill an object of a derived class.
    with pytest.raises(TypeError, match="cannot restore"):
        rates.DebtInstrumentRefdata.__setstate__(rates.BondRefData.__new__(rates.BondRefData),
                                                 refdata()[0].__getstate__())
    assert bond._flows(ctx) == before


def test_a_live_enumeration_member_cannot_be_overwritten():
    with pytest.raises(TypeError, match="^vandrel.date.BDC object is already initialised"):
        vd.BDC.FOLLOWING.__setstate__(3)
    with pytest.raises(TypeError, match="needs a vandrel.date.BDC"):
        vd.BDC.__setstate__(rates.QuoteType.PRICE, 3)
    assert int(vd.BDC.FOLLOWING) == 1
    member = vd.BDC.__new__(vd.BDC)
    member.__setstate__(3)
    assert member == vd.BDC.MODIFIED_FOLLOWING


def test_uninitialised_objects_do_not_pickle():
    for cls in (vd.Tenor, rates.Bond, rates.YieldCurve, rates.DebtInstrument, core.EvaluationContext):
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            with pytest.raises(TypeError):
                pickle.dumps(cls.__new__(cls), protocol=protocol)


def _value(payload):
    bonds, curve = pickle.loads(payload)
    ctx = _context()
    risk = rates.RiskYieldCurveSet(curve)
    return [(b._z_spread(ctx, curve), b._duration(risk, ctx), b._dv01(risk, ctx)) for b in bonds]


def test_pickled_positions_value_the_same_in_other_processes():
    bonds = [_bond(D(2026 + i, 1, 15), quote=0.96 + 0.01 * i, quote_type=rates.QuoteType.CLEAN_PRICE,
                   notional=1e6 * (i - 1.5)) for i in range(4)]
    payload = pickle.dumps((bonds, zero_curve()))
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        remote = pool.map(_value, [payload, payload])
    assert remote == [_value(payload)] * 2
