"""Failures keep their exception type and message, and say why in an exception note when the
message cannot: the native text behind "Caught an unknown exception!" and behind IndexError "stoi"."""

import datetime as dt

import pytest

from conftest import MARKET_DATE
from vandrel import rates
from vandrel import date as vd

D = dt.date
Q = rates.QuoteType
UNKNOWN = "Caught an unknown exception!"


def failures(make_bill, make_bond, ctx, make_context):
    matured = make_context(D(2030, 1, 1))
    curve = rates.NSSBondCurve("N", MARKET_DATE, rates.NielsonSiegelSvenssonModel(0.04, 0.0, 0.0, 0.0, 1.0, 1.0),
                               [make_bond(D(2024 + i, 7, 15)) for i in range(1, 8)], [1.0] * 7,
                               rates.DiscountingType.CONTINUOUS)
    return {
        "missing calendar": (lambda: make_bill(calendar="NYSE")._price(ctx),
                             RuntimeError, UNKNOWN, "Could not find calendar NYSE in calendar map"),
        "quote type of a bill": (lambda: make_bill(quote_type=Q.CLEAN_PRICE)._price(ctx),
                                 RuntimeError, UNKNOWN, "Quote Type: 3not supported for Bills"),
        "yield convention": (lambda: make_bond(quote_type=Q.CLEAN_PRICE, quote=0.98,
                                               yield_type=rates.YieldCalcType(3))._yield(ctx),
                             RuntimeError, UNKNOWN, "Yield Calculation: 3 is not supported"),
        "matured bond": (lambda: make_bond()._flows(matured), RuntimeError, UNKNOWN,
                         "Settlement Date is past Maturity"),
        "unreachable yield": (lambda: make_bond(quote=-1.0, quote_type=Q.CLEAN_PRICE, notional=1e6)._yield(ctx),
                              RuntimeError, UNKNOWN, "Solver did not converge after 1000000.000000 iterations"),
        "past date of a fitted curve": (lambda: curve._get_df(ctx, D(2024, 1, 2), vd.DCM.ACT_365F),
                                        RuntimeError, UNKNOWN, "Cannot compute spot rate for a date in the past"),
        "huge tenor count": (lambda: vd.Tenor("99999999999D"), IndexError, "stoi",
                             "the count of tenor 99999999999D does not fit in a 32-bit integer"),
    }


@pytest.mark.parametrize("case", ["missing calendar", "quote type of a bill", "yield convention", "matured bond",
                                  "unreachable yield", "past date of a fitted curve", "huge tenor count"])
def test_failures_say_why_in_a_note(case, make_bill, make_bond, ctx, make_context):
    call, kind, message, note = failures(make_bill, make_bond, ctx, make_context)[case]
    with pytest.raises(kind) as failure:
        call()
    assert type(failure.value) is kind
    assert str(failure.value) == message
    assert failure.value.__notes__ == [note]


def test_failures_that_show_their_text_get_no_note(make_bill, ctx):
    with pytest.raises(ValueError) as failure:
        vd.Tenor("6X")
    assert not hasattr(failure.value, "__notes__")
    with pytest.raises(ValueError, match="^Unsupported Day Count Method: 0$") as failure:
        vd.year_frac(D(2024, 1, 1), D(2025, 1, 1), vd.DCM.ACT_ACT)
    assert not hasattr(failure.value, "__notes__")
