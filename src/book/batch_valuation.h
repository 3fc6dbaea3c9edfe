// The book job's valuation of many instruments at once: each instrument's
// prices, yield, z-spread, duration, convexity, key-rate DV01s and the yield of
// its price on the fitted NSS curve, per unit of face, on native threads.
//
// Every figure is computed by the instruments' own methods and the library's
// valuation arithmetic (rates/flow_valuation.h); the curves are the run's
// calibrated zero curves as a DiscountGrid, so a figure that goes through a
// curve equals the per-instrument method's over the calibrated curve to within
// the rounding of its interpolation, and the others are the same bits.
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
// and -1 bp parallel shocks, then for each of the `key_rates` curve instruments
// the zero curve rebuilt with that instrument's rate moved by -1 bp, then the
// same rebuilds moved by +1 bp.
struct BookCurves {
    // Throws std::invalid_argument unless the grid holds 3 + 2 x key_rates curves.
    BookCurves(YieldCurves::DiscountGrid grid, std::size_t key_rates,
               std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss,
               rates::enums::DiscountingType nss_discounting);

    YieldCurves::DiscountGrid grid;
    std::size_t key_rates;
    std::optional<YieldCurveModels::NielsonSiegelSvenssonModel> nss;
    rates::enums::DiscountingType nss_discounting;
};

// A column per figure, a row per instrument. A row that could not be valued
// has NaN figures and the failure that stopped it.
struct UnitFigures {
    UnitFigures(std::size_t rows, std::size_t key_rates);

    std::vector<double> clean_price;
    std::vector<double> dirty_price;
    std::vector<double> accrued;
    // By the instrument's own convention, decimal.
    std::vector<double> yield;
    // Added to discount factors, in basis points.
    std::vector<double> z_spread_bp;
    // The yield of the price the NSS model gives the flows; NaN without a model.
    std::vector<double> nss_yield;
    // yield - nss_yield, in basis points.
    std::vector<double> nss_spread_bp;
    std::vector<double> duration;
    std::vector<double> convexity;
    // Row-major, key_rates per row: (value over the -1 bp rebuild - value over
    // the +1 bp rebuild) / 2, the z-spread held.
    std::vector<double> key_rates;
    std::vector<std::exception_ptr> failures;
};

// Values every row of the table against `ctx` (market date and calendars) on
// `threads` threads (0 counts as 1). A row's figures depend on its terms and
// the curves alone, whichever thread values it.
UnitFigures value_instruments(const InstrumentTable& table, const BookCurves& curves, const EvaluationContext& ctx,
                              unsigned threads);

}  // namespace Book
