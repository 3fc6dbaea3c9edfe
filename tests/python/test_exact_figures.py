"""Figures of the treasury market pinned bit for bit: the curve and risk code may be made faster, but
no figure it returns may move. Each case asks for many dates, in an order that makes the zero curve
add pillars before, between and after its own, and reads the risk measures of a bond quoted off the
curve through a fresh and a warmed risk set. The pins are this platform's (x86-64 Linux, glibc's exp,
log and pow): a new toolchain may round differently, and then needs new pins once a build of the old
code on it gives the same figures as the new code."""

import datetime as dt
import hashlib
import random

import pytest

from conftest import MARKET_DATE, _bond, _treasury_set
from vandrel import rates
from vandrel import date as vd


def figures(interpolation, ctx):
    curve = rates.ZeroCurve("UST", MARKET_DATE, _treasury_set(), rates.DiscountingType.CONTINUOUS, interpolation,
                            interpolation)
    days = list(range(0, 31 * 366, 11))
    random.Random(5).shuffle(days)
    values = [curve._get_df(ctx, MARKET_DATE + dt.timedelta(days=day), vd.DCM.ACT_365F) for day in days]
    bond = _bond(dt.date(2041, 7, 15), 0.035, 0.93, rates.QuoteType.CLEAN_PRICE, dated=dt.date(2024, 1, 15))
    values.append(bond._z_spread(ctx, curve))
    warm = rates.RiskYieldCurveSet(curve)
    for shock in (0.0001, -0.0001):
        warm._get_parallel_curve(shock, ctx)
    for risk_set in (rates.RiskYieldCurveSet(curve), warm):
        values += [bond._duration(risk_set, ctx), bond._dv01(risk_set, ctx), bond._convexity(risk_set, ctx)]
    return values


# The first discount factor asked for, then the z-spread and the duration, DV01 and convexity through
# the fresh and the warmed set, then a digest of all 1,039 figures.
@pytest.mark.parametrize("interpolation, first, risk, digest", [
    (rates.InterpolationType.LOGLINEAR, "0x1.27efca14b2baep-1",
     "0x1.e929b667cf06dp-6 0x1.7d67d4a11bf51p+3 0x1.22937da307c00p-10 0x1.7545472164219p+6 0x1.7d67d4a11bf51p+3 "
     "0x1.22937da307c00p-10 0x1.7545472164219p+6",
     "268b1579b193671b0f9ca1ca684cf38975094ab8f486ae7f7cb3544967e7caaf"),
    (rates.InterpolationType.LINEAR, "0x1.2df61bac4cb3dp-1",
     "0x1.738ca3b085d6fp-6 0x1.737727f46167cp+3 0x1.1b00d0b294a00p-10 0x1.709bc9fb78bddp+6 0x1.737727f46167cp+3 "
     "0x1.1b00d0b294a00p-10 0x1.709bc9fb78bddp+6",
     "a6299f955a1ef932f17954b5576c83f8cec89082df0f971601ad952f69994bd7"),
])
def test_figures_stay_exactly_as_they_were(ctx, interpolation, first, risk, digest):
    hexes = [value.hex() for value in figures(interpolation, ctx)]
    assert hexes[0] == first
    assert " ".join(hexes[-7:]) == risk
    assert hashlib.sha256(" ".join(hexes).encode()).hexdigest() == digest
