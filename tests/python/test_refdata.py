"""Reference-data records and the config that gathers them."""

import datetime as dt

import pytest

from vandrel import date as vd
from vandrel import rates

D = dt.date
COMMON = ("Treasury", "USD", D(2024, 1, 4), D(2023, 6, 27), vd.BDC.FOLLOWING, vd.DCM.ACT_360, "NOWHERE",
          vd.Tenor("2D"), "912797", "CUSIP")
COMMON_NAMES = ("issuer", "ccy", "issue_date", "maturity_date", "bdc", "dcm", "calendar", "settlement_lag", "id",
                "id_type")


def bill_record(issuer="Treasury"):
    return rates.BillRefData(issuer, *COMMON[1:])


def bond_record():
    return rates.BondRefData(*COMMON, D(2024, 1, 15), 0.045, vd.Tenor("6M"), rates.YieldCalcType.STREET)


def test_registration_order_after_the_instruments():
    names = ["InterpolationType", "DebtInstrument", "Bill", "Bond", "DebtInstrumentRefdata", "BillRefData",
             "BondRefData", "BondRefDataConfig"]
    assert [n for n in vars(rates) if n in names] == names


@pytest.mark.parametrize("record", [bill_record, bond_record])
def test_records_store_the_common_terms_unchecked(record):
    rec = record()
    assert isinstance(rec, rates.DebtInstrumentRefdata)
    # Maturity before issue and an unknown calendar are kept as given.
    for name, value in zip(COMMON_NAMES, COMMON):
        if name != "settlement_lag":
            assert getattr(rec, name) == value, name
    assert isinstance(rec.settlement_lag, vd.Tenor)
    assert not hasattr(rec, "currency")


def test_bond_record_own_terms_and_assignment():
    rec = bond_record()
    assert (rec.dated_date, rec.coupon_rate, rec.yield_type) == (D(2024, 1, 15), 0.045, rates.YieldCalcType.STREET)
    assert isinstance(rec.pay_freq, vd.Tenor)
    rec.ccy, rec.coupon_rate, rec.maturity_date = "EUR", 0.03, D(2030, 1, 1)
    assert (rec.ccy, rec.coupon_rate, rec.maturity_date) == ("EUR", 0.03, D(2030, 1, 1))


@pytest.mark.parametrize("record, attribute", [(bill_record, "settlement_lag"), (bond_record, "pay_freq")])
def test_tenor_attributes_keep_their_record_alive(keeps_alive, record, attribute):
    assert keeps_alive(record, lambda rec: getattr(rec, attribute))


def test_positional_arguments_only():
    with pytest.raises(TypeError):
        rates.BillRefData(*COMMON[:-1], id_type="CUSIP")


def test_config_empty_and_byte_ordered_keys():
    empty = rates.BondRefDataConfig({}, {})
    assert (empty.bills_refdata, empty.bonds_refdata) == ({}, {})
    config = rates.BondRefDataConfig({"b": bill_record(), "B": bill_record(), "a": bill_record()}, {"x": bond_record()})
    assert list(config.bills_refdata) == ["B", "a", "b"]
    assert list(config.bonds_refdata) == ["x"]


def test_config_copies_records_in_and_reads_them_back_as_views():
    source = bill_record("Original")
    config = rates.BondRefDataConfig({"k": source}, {})
    source.issuer = "Changed at the source"
    first, second = config.bills_refdata, config.bills_refdata
    assert first is not second
    assert first["k"].issuer == "Original"

    first["k"].issuer = "Changed in place"
    first["new"] = bill_record()
    del second["k"]
    assert config.bills_refdata["k"].issuer == "Changed in place"
    assert list(config.bills_refdata) == ["k"]


def test_config_views_keep_it_alive(keeps_alive):
    assert keeps_alive(lambda: rates.BondRefDataConfig({}, {"x": bond_record()}), lambda c: c.bonds_refdata["x"])


@pytest.mark.parametrize("bills, bonds", [({"k": bond_record()}, {}), ({}, {"k": bill_record()}), ([], {})])
def test_config_rejects_wrong_records_or_containers(bills, bonds):
    with pytest.raises(TypeError):
        rates.BondRefDataConfig(bills, bonds)
