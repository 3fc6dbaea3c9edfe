"""The risk table against direct calls of the library, failures kept on their rows, shared
valuations, the NSS fit from several starts and the converged fits it refuses, curves that cannot be
built named by the instrument that stops them, and partitions valued as pure functions."""

import dataclasses
import datetime as dt

import pandas as pd
import pytest

from book_reference import figures_of
from conftest import BOOK_DATE, BOOK_MARKET, BOOK_ROWS, book_table
from vandrel import rates
from vandrel_book import (CurveError, build_curves, evaluation_context, example_market, load_inputs, market_data,
                          partitions, value_partition)
from vandrel_book.market import NSS_PRICE_ERROR_LIMIT, _unusable, error_text, fit_nss, make_instrument, nss_starts
from vandrel_book.report import dv01_by_bucket, totals
from vandrel_book.scenarios import load_scenarios

MATURED = "P7"


@pytest.fixture(scope="module")
def valued(book_market_table):
    """(market, book, curves, shipped market data, table) of the small book, valued as one partition."""
    market, book = load_inputs(BOOK_MARKET, book_table(), BOOK_DATE)
    curves, _ = build_curves(market, evaluation_context(market, book, BOOK_DATE))
    data = market_data(curves)
    [part] = partitions(book)
    return market, book, curves, data, value_partition(data, part).set_index("position_id")


def direct_terms(position_id, book_market_table):
    """(terms of the position's instrument, face), read here from the raw rows: a book without a
    ``coupon_dates`` column steps coupon dates back from the maturity."""
    row = dict(zip(book_table().columns, next(r for r in BOOK_ROWS if r[0] == position_id)))
    if not row["kind"]:
        market_row = book_market_table.set_index("id").loc[row["instrument_id"]]
        own_quote = {"quote": row["quote"], "quote_type": row["quote_type"]} if row["quote"] else {}
        row.update(market_row.to_dict(), **own_quote)
    bond = row["kind"] == "bond"
    terms = {**row, "dated_date": row["dated_date"] or row["issue_date"], "coupon": float(row["coupon"] or 0),
             "quote": float(row["quote"]), "frequency": int(row["frequency"] or 0),
             "coupon_dates": row.get("coupon_dates") or ("BACKWARD" if bond else ""),
             "business_day_convention": "FOLLOWING", "yield_type": "STREET" if bond else ""}
    return terms, float(row["face"])


def direct_figures(terms, face, curves):
    """What the table says of a position, asked of the library directly where it has the figure
    (book_reference works out the rest), of the unit-face instrument with the terms' conventions (as
    only the book job makes them)."""
    unit = figures_of(make_instrument(terms), curves)
    money = {f"{name}_money": unit[f"{name}_unit"] * face for name in ("accrued", "dv01", "yield_dv01")}
    return {"face_money": face, **{name: unit[name] for name in unit if not name.endswith("_unit") or
                                   name in ("clean_price_unit", "dirty_price_unit")},
            "market_value_money": unit["dirty_price_unit"] * face, **money}


VALUED = [row[0] for row in BOOK_ROWS if row[0] != MATURED]


@pytest.mark.parametrize("position_id", VALUED)
def test_figures_are_the_librarys(position_id, valued, book_market_table):
    _, _, curves, _, table = valued
    expected = direct_figures(*direct_terms(position_id, book_market_table), curves)
    row = table.loc[position_id]
    # A zero curve's answers move in their last bits with the questions asked of it before, and the
    # reference differentiates the yield's price numerically (see test_book_engine).
    assert {name: row[name] for name in expected} == pytest.approx(expected, rel=1e-9, abs=1e-5)
    assert table.at[position_id, "error"] is None


def test_a_position_that_cannot_be_valued_keeps_its_row_and_says_why(valued):
    *_, table = valued
    failed = table.loc[MATURED]
    assert failed["error"] == "Settlement Date is past Maturity"
    figures = failed.drop(["instrument_id", "kind", "maturity_date", "coupon_dec", "face_money", "error"])
    assert figures.isna().all()
    assert (failed["face_money"], failed["coupon_dec"]) == (1e6, 0.0275)
    assert list(table.index) == [row[0] for row in BOOK_ROWS]


def test_positions_on_one_instrument_share_its_per_unit_figures(valued):
    *_, table = valued
    long, short = table.loc["P1"], table.loc["P6"]
    per_unit = [name for name in table.columns if name.endswith(("_unit", "_dec", "_bp", "_years", "_years2"))]
    assert long[per_unit].tolist() == short[per_unit].tolist()
    for name in ("accrued_money", "market_value_money", "dv01_money"):
        assert short[name] == pytest.approx(-0.75 * long[name], rel=1e-15) and short[name] < 0
    # A market position with a mark of its own is valued at its mark.
    assert table.loc["P5", "clean_price_unit"] == 1.025


def test_a_partition_is_valued_alike_whatever_was_valued_before(valued):
    _, book, _, data, _ = valued
    first, second = partitions(book, 4)
    alone = value_partition(data, second)
    value_partition(data, first)
    pd.testing.assert_frame_equal(value_partition(data, second), alone, check_exact=True)


def test_shipped_market_holds_the_calibrated_curves_and_calendars(valued):
    market, book, *_ = valued
    curves, _ = build_curves(market, evaluation_context(market, book, BOOK_DATE))
    data = market_data(curves)
    shocked = [curves.risk._get_parallel_curve(shock, curves.ctx) for shock in (0.0, 0.0001, -0.0001)]
    for row, curve in zip(data.discount_factors, shocked):
        pillars = curve.__getstate__()[-1]
        assert [day.toordinal() - dt.date(1970, 1, 1).toordinal() for day in pillars] == data.days.tolist()
        assert row.tolist() == list(pillars.values())
    assert sorted(data.calendars) == ["TARGET", "US-GOVT"] and data.key_rate_labels == ()
    assert data.calendars["US-GOVT"][1] == (0, 6)


def test_the_nss_fit_keeps_the_best_start_that_succeeds(valued):
    market, book, curves, _, _ = valued
    ctx = curves.ctx
    instruments = [make_instrument(terms) for terms in market.instruments.to_dict("records")]
    good, poor = nss_starts(instruments, ctx)[0], (0.0, 0.0, 0.0, 0.0, 1.0, 1.0)
    failing = (0.04, 0.01, 0.0, 0.0, -1.0, 5.0)
    fits = {start: fit_nss(instruments, ctx, [start])[1] for start in (good, poor)}
    curve, fit = fit_nss(instruments, ctx, [poor, failing, good])
    assert (fit.starts, fit.converged, fit.start) == (3, 2, good)
    assert fit.rms_price_error == fits[good].rms_price_error < fits[poor].rms_price_error
    [failure] = fit.failures
    assert failure.startswith(f"from {failing}: Calibration failed!; The fit of curve NSS ended")
    assert "best of 2 converged fits from 3 starting points" in fit.describe()
    none, nothing = fit_nss(instruments, ctx, [failing])
    assert none is None and nothing.describe().startswith("NSS fit failed from all 1 starting point: from ")


def test_an_nss_fit_that_misses_the_prices_is_refused_with_its_reason(valued):
    market, _, shipped, _, _ = valued
    instruments = market.instruments.copy()
    instruments.loc[0, "quote_type"] = "PRICE"  # the first bill's discount rate, 0.0527, read as its price
    curves, fit = build_curves(dataclasses.replace(market, instruments=instruments), shipped.ctx)
    assert fit.parameters is None or (min(fit.parameters[4:]) > 0 and fit.rms_price_error <= NSS_PRICE_ERROR_LIMIT)
    assert (curves.nss is None) == (fit.parameters is None)
    assert any("unusable fit" in failure for failure in fit.failures)


@pytest.mark.parametrize("taus, rms_price_error, reason", [
    ((-1.0, 5.0), 0.001, "the decay time tau1 is -1, not positive"),
    ((1.0, 0.0), 0.001, "the decay time tau2 is 0, not positive"),
    # A negative decay time is named before a price error of any size.
    ((1.0, -0.5), 0.3, "the decay time tau2 is -0.5, not positive"),
    ((1.0, 5.0), 0.2345, "RMS price error 23.45 per 100 of face, above 1"),
    ((1.0, 5.0), float("nan"), "RMS price error nan per 100 of face, above 1"),
    ((1.0, 5.0), NSS_PRICE_ERROR_LIMIT, ""),
    ((7.97, 8.16), 0.001, ""),
])
def test_a_converged_nss_fit_is_refused_for_a_decay_time_or_a_price_error(taus, rms_price_error, reason):
    model = rates.NielsonSiegelSvenssonModel(0.0028, 0.05, -3.66, 3.72, *taus)
    assert _unusable(model, rms_price_error) == reason


def test_a_figure_that_is_not_finite_becomes_the_rows_error(valued):
    _, book, _, data, table = valued
    [part] = partitions(book)
    positions = part.positions.copy()
    # Its dirty price is above par: its market value in money overflows.
    positions.loc[positions["position_id"].eq("P5"), "face"] = 1.79e308
    huge = value_partition(data, dataclasses.replace(part, positions=positions)).set_index("position_id")
    assert huge.loc["P5", "error"] == "the valuation gave non-finite figures: market_value_money inf"
    figures = huge.loc["P5"].drop(["instrument_id", "kind", "maturity_date", "coupon_dec", "face_money", "error"])
    assert figures.isna().all()
    pd.testing.assert_frame_equal(huge.drop(index="P5"), table.drop(index="P5"), check_exact=True)


def test_without_an_nss_fit_only_the_spread_to_it_is_missing(valued):
    _, book, _, data, table = valued
    without = dataclasses.replace(data, nss_parameters=None)
    bare = value_partition(without, partitions(book)[0]).set_index("position_id")
    assert bare[["nss_yield_dec", "nss_spread_bp"]].isna().all().all()
    pd.testing.assert_frame_equal(bare.drop(columns=["nss_yield_dec", "nss_spread_bp"]),
                                  table.drop(columns=["nss_yield_dec", "nss_spread_bp"]), check_exact=True)


def test_totals_and_buckets_count_valued_positions_only(valued):
    *_, table = valued
    total = totals(table)
    assert (total["valued"], total["failed"]) == (7, 1)
    assert total["dv01_money"] == pytest.approx(table["dv01_money"].sum())
    buckets = dv01_by_bucket(table, BOOK_DATE)
    assert buckets["positions"].to_dict() == {"0-1Y": 2, "1-2Y": 0, "2-5Y": 0, "5-10Y": 4, "10-20Y": 0, "20-30Y": 1,
                                              "30Y+": 0}
    for name in ("dv01_money", "yield_dv01_money"):
        assert buckets[name].sum() == pytest.approx(total[name])
    assert total["market_value_money"] == pytest.approx(table["market_value_money"].sum())


def failure(kind, message, *notes):
    exc = kind(message)
    for note in notes:
        exc.add_note(note)
    return exc


@pytest.mark.parametrize("exc, text", [
    (failure(RuntimeError, "Caught an unknown exception!", "Settlement Date is past Maturity"),
     "Settlement Date is past Maturity"),
    (failure(RuntimeError, "Caught an unknown exception!"), "Caught an unknown exception!"),
    (failure(RuntimeError, "Calibration failed!", "The fit ended"), "Calibration failed!; The fit ended"),
    (failure(ValueError, "Unsupported Day Count Method: 0"), "ValueError: Unsupported Day Count Method: 0"),
    (failure(IndexError, "stoi", "the count of tenor 9D does not fit"), "IndexError: stoi; the count of tenor 9D does "
                                                                        "not fit"),
])
def test_an_error_reads_as_its_reason_and_the_librarys_notes(exc, text):
    assert error_text(exc) == text


def edited_market(edits):
    """The example market with these cells changed, checked, and the context of a book on a bill
    no edit changes."""
    market = example_market()
    for (row, column), value in edits.items():
        market.loc[row, column] = pd.Timestamp(value) if column == "maturity_date" else value
    checked, book = load_inputs(market, pd.DataFrame({"position_id": ["P1"], "instrument_id": ["B 05/23/24"],
                                                      "face": [1.0]}), BOOK_DATE)
    return checked, evaluation_context(checked, book, BOOK_DATE)


@pytest.mark.parametrize("edits, where, why", [
    # The ten-year bond at a 95 % yield: worth less than its coupons before the last pillar.
    ({(18, "quote"): 0.95, (18, "quote_type"): "RATE"},
     "instrument 'T 4.000 02/15/34' (market row 19), quoted RATE 0.95: its price 0.0468961 per unit of face is at "
     "most the 0.311386 its flows up to 2033-11-15, the last pillar before it, are worth already",
     "the discount factor at its maturity 2034-02-15 would have to be 0 or negative"),
    # At -50 %: its discount factor soars, and the next bond's coupons are worth more than that bond.
    ({(18, "quote"): -0.5, (18, "quote_type"): "RATE"},
     "instrument 'T 4.500 02/15/36' (market row 20), quoted RATE 0.0427: its price 1.02689 per unit of face is at "
     "most the 7.32739 its flows up to 2034-02-15",
     "the discount factor 310.092 on 2034-02-15, which instrument 'T 4.000 02/15/34' (market row 19), quoted RATE "
     "-0.5 needs, is itself above the 0.671447 before it"),
    # A bill a year and a day away at a 99.9 % discount rate: no price at all.
    ({(5, "quote"): 0.999, (5, "maturity_date"): "2025-03-28"},
     "instrument 'B 03/20/25' (market row 6), quoted RATE 0.999",
     "the quote is outside what the instrument's terms allow: it gives a price of -0.001775"),
])
def test_a_zero_curve_that_cannot_be_built_names_the_instrument_and_why(edits, where, why):
    checked, ctx = edited_market(edits)
    with pytest.raises(CurveError) as failed:
        build_curves(checked, ctx)
    message = str(failed.value)
    assert message.startswith(f"the zero curve cannot be built from market: {where}") and why in message
    assert message.endswith("(the library: Solver did not converge after 1000000.000000 iterations)")
    assert isinstance(failed.value.__cause__, RuntimeError)


@pytest.mark.parametrize("edits, options, failing", [
    # A bill that settles on the day it matures (T+1 over Good Friday), quoted at its price there: its
    # zero curve builds, but the shocked copies re-quote it by a rate its price does not give.
    ({(0, "maturity_date"): "2024-04-01", (0, "quote"): 1.0, (0, "quote_type"): "PRICE"}, {},
     "built with its rates moved by +0.0100%: instrument 'B 04/25/24' (market row 1), quoted PRICE 1: its quote "
     "gives no rate to move: it settles on its maturity date 2024-04-01, where its price is the same at every rate"),
    # The 30-year bond priced at the edge of what the bootstrap's search finds: a basis point up, on every
    # rate or on those the 30Y key rate moves, and it no longer does.
    ({(24, "quote"): 0.6669}, {},
     "built with its rates moved by +0.0100%: instrument 'T 4.125 08/15/53' (market row 25), quoted CLEAN_PRICE "
     "0.6669, moved to RATE 0.06754388879: a discount factor at its maturity 2053-08-15 between 0 and 0.293567"),
    ({(24, "quote"): 0.6672}, {"key_rates": True},
     "rebuilt with its rates shifted by the 30Y key rate by +1 bp: instrument 'T 4.125 08/15/53' (market row 25), "
     "quoted CLEAN_PRICE 0.6672, moved to RATE 0.06750584131: a discount factor at its maturity 2053-08-15 between 0 "
     "and 0.293379"),
    # Priced far below the 2052 bond, it leaves no room for a move of 200 bp.
    ({(24, "quote"): 0.70}, {"scenarios": load_scenarios(["parallel_up_200bp"])},
     "rebuilt for the scenario 'parallel_up_200bp': instrument 'T 4.125 08/15/53' (market row 25), quoted "
     "CLEAN_PRICE 0.7, moved to RATE 0.08403347225: its price 0.541375 per unit of face is at most the 0.542601 its "
     "flows up to 2052-08-15"),
])
def test_a_zero_curve_that_builds_but_not_moved_names_the_instrument_and_why(edits, options, failing):
    checked, ctx = edited_market(edits)
    with pytest.raises(CurveError) as failed:
        build_curves(checked, ctx, **options)
    message = str(failed.value)
    assert message.startswith(f"the zero curve of market cannot be {failing}")
    assert message.endswith("(the library: Solver did not converge after 1000000.000000 iterations)")
