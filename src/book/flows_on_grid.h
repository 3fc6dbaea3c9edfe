// An instrument's flows on the curves of a DiscountGrid, with a z-spread on the
// curves' continuously compounded rates held in every value asked of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "book/zero_shifts.h"
#include "rates/discount_grid.h"
#include "rates/instruments.h"

namespace Book {

// The discount factors of a day on every curve of the grid, found the first
// time a thread asks for the day: flows of many instruments fall on the same
// days. One per thread, so that threads share nothing but the grid; a day's
// factors are the grid's answers whichever thread asks first.
class DiscountMemo {
public:
    DiscountMemo(const YieldCurves::DiscountGrid& grid, std::int64_t first_day);

    // Where the day's factors start in factors().
    std::size_t row(std::int64_t day);

    const std::vector<double>& factors() const { return _factors; }

private:
    std::size_t _add(std::int64_t day);

    const YieldCurves::DiscountGrid& _grid;
    std::int64_t _first_day;
    std::vector<std::size_t> _rows;
    std::vector<double> _factors;
};

class FlowsOnGrid {
public:
    // The flows with the spread at which they are worth `target` over the
    // grid's first curve (zero_spread.h); `curve_day` is the curves' date.
    static FlowsOnGrid repricing(const LinearInstruments::PayFlows& flows, DiscountMemo& memo,
                                 std::int64_t curve_day, double target);
    // The flows with a spread of their own.
    static FlowsOnGrid at_spread(const LinearInstruments::PayFlows& flows, DiscountMemo& memo,
                                 std::int64_t curve_day, double spread);

    double spread() const { return _spread; }

    // Over one curve of the grid.
    double value(std::size_t curve) const;

    // Each flow's discount factor on one curve of the grid, and its time in
    // years from the curves' date.
    std::vector<double> discount_factors(std::size_t curve) const;
    const std::vector<double>& times() const { return _times; }

    // Over one curve of the grid with its rates moved, for each move j, by
    // constants_j(t) + weights_j(t) x flow_moves[i] at the time t of flow i,
    // into `out` (constants.count() values; weights.count() is the same, or 0
    // for no part of flow_moves).
    void moved_values(std::size_t curve, const ZeroShifts& constants, const ZeroShifts& weights,
                      const std::vector<double>& flow_moves, double* out) const;

private:
    FlowsOnGrid(const LinearInstruments::PayFlows& flows, DiscountMemo& memo, std::int64_t curve_day);
    void _hold(double spread);
    double _amount_times_df(std::size_t curve, std::size_t index) const;

    const LinearInstruments::PayFlows& _flows;
    const DiscountMemo& _memo;
    std::vector<std::size_t> _rows;
    std::vector<double> _times;
    double _spread = 0.0;
    std::vector<double> _spread_factors;
};

}  // namespace Book
