"""The evaluation context and calibration settings as Python sees them."""

import datetime as dt

import pytest

from conftest import exact_message
from vandrel import core, rates
from vandrel import date as vd


def bill_record(issuer):
    return rates.BillRefData(issuer, "USD", dt.date(2024, 1, 4), dt.date(2024, 6, 27), vd.BDC.FOLLOWING,
                             vd.DCM.ACT_360, "CAL", vd.Tenor("2D"), "id", "CUSIP")


def test_core_surface():
    assert [n for n in vars(core) if not n.startswith("__")] == ["EvaluationContext", "CalibrationConfig"]
    context_names = ["__init__", "_set_calendars", "_set_calibration_config", "_set_bonds_refdata", "market_date",
                     "calibration_config", "calendars", "bonds_refdata"]
    assert [n for n in vars(core.EvaluationContext) if n in context_names] == context_names


def test_calibration_config_takes_an_int_and_a_float_only():
    assert isinstance(core.CalibrationConfig(500, 1e-8), core.CalibrationConfig)
    for args in [(), (500.0, 1e-8), (500,)]:
        with pytest.raises(TypeError):
            core.CalibrationConfig(*args)


def test_market_date_is_read_only(ctx):
    assert ctx.market_date == dt.date(2024, 3, 1)
    with pytest.raises(AttributeError):
        ctx.market_date = dt.date(2025, 1, 1)


def test_calendars_are_copied_in_and_listed_in_key_order(make_context):
    given = {"B": vd.HolidayCalendar(), "A": vd.HolidayCalendar()}
    ctx = make_context(calendars=given)
    given["C"] = vd.HolidayCalendar()
    first = ctx.calendars
    assert list(first) == ["A", "B"]
    first["D"] = vd.HolidayCalendar()
    assert ctx.calendars is not first
    assert list(ctx.calendars) == ["A", "B"]
    assert all(isinstance(cal, vd.HolidayCalendar) for cal in ctx.calendars.values())


@pytest.mark.parametrize("entries, expected", [({}, ["A", "B"]), ({"B": vd.HolidayCalendar(), "C": vd.HolidayCalendar()},
                                                                  ["A", "B", "C"])])
def test_set_calendars_merges(make_context, entries, expected):
    ctx = make_context(calendars={"B": vd.HolidayCalendar(), "A": vd.HolidayCalendar()})
    ctx._set_calendars(entries)
    assert list(ctx.calendars) == expected


def test_bonds_refdata_is_a_view_and_is_replaced_whole(make_context):
    ctx = make_context(refdata=rates.BondRefDataConfig({"k": bill_record("Original")}, {}))
    ctx.bonds_refdata.bills_refdata["k"].issuer = "Changed in place"
    assert ctx.bonds_refdata.bills_refdata["k"].issuer == "Changed in place"

    ctx._set_bonds_refdata(rates.BondRefDataConfig({"z": bill_record("New")}, {}))
    assert list(ctx.bonds_refdata.bills_refdata) == ["z"]
    assert ctx.bonds_refdata.bonds_refdata == {}


def test_record_views_outlive_a_replacement(make_context):
    """A view of a record keeps referring to a live record when the context's reference data is
    replaced: the record now under its key if the key stays, else the record it was (set aside)."""
    ctx = make_context(refdata=rates.BondRefDataConfig({"kept": bill_record("A"), "dropped": bill_record("B")}, {}))
    kept, dropped = ctx.bonds_refdata.bills_refdata["kept"], ctx.bonds_refdata.bills_refdata["dropped"]
    ctx._set_bonds_refdata(rates.BondRefDataConfig({"kept": bill_record("C"), "new": bill_record("D")}, {}))
    assert (kept.issuer, dropped.issuer) == ("C", "B")
    dropped.issuer = "written after"
    assert {key: record.issuer for key, record in ctx.bonds_refdata.bills_refdata.items()} == {"kept": "C", "new": "D"}


@pytest.mark.parametrize("prop", ["calibration_config", "bonds_refdata"])
def test_record_properties_keep_the_context_alive(make_context, keeps_alive, prop):
    assert keeps_alive(make_context, lambda ctx: getattr(ctx, prop))


def test_missing_calendar_surfaces_as_unknown_exception(make_context, bill):
    with pytest.raises(RuntimeError, match=exact_message("Caught an unknown exception!")):
        bill._get_settlement_date(make_context(calendars={"cal": vd.HolidayCalendar()}))
