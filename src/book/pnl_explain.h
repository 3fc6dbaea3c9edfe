// What explains the P&L of instruments between two market snapshots, the
// earlier (0) and the later (1): each instrument valued at both dates, what
// it paid between them, the price of its earlier yield at the later date, and
// its later flows revalued, the earlier z-spread held, over the earlier zero
// curve aged to the later date (each rate kept at the same time to the flow),
// over that curve moved part of the way to the later one, and over the later
// zero curve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "book/instrument_table.h"
#include "book/zero_shifts.h"
#include "core/context.h"
#include "rates/discount_grid.h"

namespace Book {

// The aged curve's rate at t years moves onto the later curve's by m(t); move
// j moves it by constants_j(t) + weights_j(t) x m(t) (zero_shifts.h).
struct ExplainCurves {
    // The zero curve of each snapshot: the first curve of each grid.
    YieldCurves::DiscountGrid earlier;
    YieldCurves::DiscountGrid later;
    ZeroShifts constants;
    // As many as the constants, or none for moves by the constants alone.
    ZeroShifts weights;
};

// A column per figure, a row per instrument, per unit of face; NaN where a
// figure could not be had.
struct ExplainFigures {
    ExplainFigures(std::size_t rows, std::size_t moves);

    // At the earlier date: the dirty price, the instrument's own yield (as the
    // batch valuation gives them) and the z-spread over the earlier curve, bp.
    std::vector<double> dirty_price0;
    std::vector<double> yield0;
    std::vector<double> z_spread0_bp;
    // 1 for an instrument that settles on or after its maturity at the later
    // date: every flow of the earlier date was paid, and the later figures
    // are NaN.
    std::vector<std::int8_t> matured;
    // The flows of the earlier date paid by the later settlement: those before
    // the first flow of the later date (all of them once matured).
    std::vector<double> received;
    // At the later date: the dirty price, own yield and z-spread over the later
    // curve, bp.
    std::vector<double> dirty_price1;
    std::vector<double> yield1;
    std::vector<double> z_spread1_bp;
    // The dirty price at the later date of the earlier yield.
    std::vector<double> carry_price;
    // The later flows at the earlier z-spread: over the earlier curve aged,
    // over it moved by each move (row-major, a column per move), and over the
    // later curve.
    std::vector<double> aged_value;
    std::vector<double> moved_values;
    std::vector<double> later_curve_value;
    // What stopped the valuation at each date, if anything.
    std::vector<std::exception_ptr> failures0;
    std::vector<std::exception_ptr> failures1;
};

// Row r of `earlier` is valued at ctx0, row r of `later` (the same instrument
// with the later quote) at ctx1, on `threads` threads. The figures that need
// both dates are left NaN when either fails. Throws std::invalid_argument for
// tables of different sizes.
ExplainFigures explain_instruments(const InstrumentTable& earlier, const InstrumentTable& later,
                                   const ExplainCurves& curves, const EvaluationContext& ctx0,
                                   const EvaluationContext& ctx1, unsigned threads);

}  // namespace Book
