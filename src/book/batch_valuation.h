// The book job's valuation of many instruments at once: each instrument's
// prices, yield, z-spread, the risk of the zero curve and of its own yield,
// key-rate DV01s and the yield of its price on the fitted NSS curve, per unit
// of face, on native threads.
//
// Prices, accrued interest and a bond's yield are the instruments' own methods,
// the same bits. The rest are the job's own standard figures: the z-spread on
// the zero curve's continuously compounded rates (zero_spread.h), the curve's
// risk with that spread held against the dirty price, the risk of the
// instrument's own yield and a bill's investment rate (yield_risk.h). The
// curves are the run's calibrated zero curves as a DiscountGrid, answered as
// the calibrated curves answer a date they have not stored.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "book/instrument_table.h"
#include "core/context.h"
#include "protos/rates_enums.h"
#include "rates/discount_grid.h"
#include "rates/nss_curve.h"

namespace Book {

// The curves of a run. The grid holds, in this order: the zero curve, its +1 bp
// and -1 bp parallel shocks, then for each of the `key_rates` key rates the zero
// curve rebuilt with that key rate's shift of the curve instruments' rates down
// by 1 bp, then the same rebuilds shifted up, then the zero curve rebuilt for
// each of the `scenarios`.
struct BookCurves {
    // Throws std::invalid_argument unless the grid holds 3 + 2 x key_rates +
    // scenarios curves.
    BookCurves(YieldCurves::DiscountGrid grid, std::size_t key_rates,
               std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss,
               rates::enums::DiscountingType nss_discounting, std::size_t scenarios = 0);

    YieldCurves::DiscountGrid grid;
    std::size_t key_rates;
    std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss;
    rates::enums::DiscountingType nss_discounting;
    std::size_t scenarios;
};

// A column per figure, a row per instrument. A row that could not be valued
// has NaN figures and the failure that stopped it.
struct UnitFigures {
    UnitFigures(std::size_t rows, std::size_t key_rates, std::size_t scenarios = 0);

    std::vector<double> clean_price;
    std::vector<double> dirty_price;
    std::vector<double> accrued;
    // By the instrument's own convention, decimal: a bond's the library's, a
    // bill's its investment rate (yield_risk.h).
    std::vector<double> yield;
    // On the zero curve's continuously compounded rates (zero_spread.h), in
    // basis points.
    std::vector<double> z_spread_bp;
    // The yield of the price the NSS model gives the flows; NaN without a model.
    std::vector<double> nss_yield;
    // yield - nss_yield, in basis points.
    std::vector<double> nss_spread_bp;
    // From the values V_up and V_dn of the flows over the zero curve shocked by
    // +1 bp and -1 bp, the z-spread held, and their value P over the zero curve
    // (the dirty price, to the spread search's tolerance):
    // (V_dn - V_up) / (2e-4 P), (V_dn - 2 P + V_up) / (1e-8 P) and (V_dn - V_up) / 2.
    std::vector<double> duration;
    std::vector<double> convexity;
    std::vector<double> dv01;
    // Of the instrument's own yield (yield_risk.h).
    std::vector<double> modified_duration;
    std::vector<double> yield_convexity;
    std::vector<double> yield_dv01;
    // Row-major, key_rates per row: (value over the -1 bp rebuild - value over
    // the +1 bp rebuild) / 2, the z-spread held.
    std::vector<double> key_rates;
    // Row-major, a column per scenario: the value over the scenario's curve
    // less the value over the zero curve, the z-spread held.
    std::vector<double> scenario_pnl;
    std::vector<std::exception_ptr> failures;
};

// Values every row of the table against `ctx` (market date and calendars) on
// `threads` threads (0 counts as 1). A row's figures depend on its terms and
// the curves alone, whichever thread values it.
UnitFigures value_instruments(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
                              unsigned threads);

}  // namespace Book
