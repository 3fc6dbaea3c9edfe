/*
 * Discounts an instrument's flows on any curve of a grid while holding one spread fixed.
 * DiscountMemo stores a block of factors per day, one factor per curve, and FlowsOnGrid keeps for
 * each flow the start of its block, its time and its spread factor. Both factories construct the
 * object and then call _hold once, before which it cannot be valued. The grid, the memo and the
 * flows are held by reference and must outlive the objects that use them.
 */
#include "book/flows_on_grid.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "book/zero_spread.h"
#include "date/civil.h"

namespace Book {

namespace {

// The zero curve's own time: ACT/365F from the curve date.
constexpr double days_per_year = 365.0;

}  // namespace

DiscountMemo::DiscountMemo(const YieldCurves::DiscountGrid& grid, std::int64_t first_day)
    : _grid(grid), _first_day(first_day) {}

std::size_t DiscountMemo::row(std::int64_t day) {
    // A day before the first has no slot, since its offset would be negative; it gets a new block
    // on each request.
    if (day < _first_day) {
        return _add(day);
    }
    // The largest size_t can never be the start of a block, so it marks days not asked for yet.
    // Day _first_day + 10 uses slot 10 and grows the index to 11 entries, the gaps filled with
    // this mark.
    constexpr std::size_t unset = static_cast<std::size_t>(-1);
    const auto slot = static_cast<std::size_t>(day - _first_day);
    if (slot >= _rows.size()) {
        _rows.resize(slot + 1, unset);
    }
    if (_rows[slot] == unset) {
        _rows[slot] = _add(day);
    }
    return _rows[slot];
}

// Blocks are appended whole: with 30 curves the third day added starts at 60, and its factor on
// curve 4 is at 64. Appending may move the storage, so callers keep positions and not pointers.
std::size_t DiscountMemo::_add(std::int64_t day) {
    const std::size_t row = _factors.size();
    const YieldCurves::GridPoint point = _grid.locate(day);
    for (std::size_t curve = 0; curve < _grid.curve_count(); ++curve) {
        _factors.push_back(_grid.df(curve, point));
    }
    return row;
}

FlowsOnGrid::FlowsOnGrid(const LinearInstruments::PayFlows& flows, DiscountMemo& memo, std::int64_t curve_day)
    : _flows(flows), _memo(memo) {
    for (const auto& flow : flows) {
        const std::int64_t day = Dates::serial_day(std::get<0>(flow));
        _rows.push_back(memo.row(day));
        // A flow 730 days after the curve date has time 2.0. Rows and times are in the order of
        // the flows, and the other methods use one index for all three.
        _times.push_back(static_cast<double>(day - curve_day) / days_per_year);
    }
}

FlowsOnGrid FlowsOnGrid::repricing(const LinearInstruments::PayFlows& flows, DiscountMemo& memo,
                                   std::int64_t curve_day, double target) {
    FlowsOnGrid on_grid(flows, memo, curve_day);
    std::vector<double> present_values;
    for (std::size_t index = 0; index < flows.size(); ++index) {
        present_values.push_back(on_grid._amount_times_df(0, index));
    }
    // The solver gets the present values on curve 0 without a spread, and finds the rate s at
    // which the sum of pv * exp(-s * t) reaches the target.
    on_grid._hold(SpreadFlows(std::move(present_values), on_grid._times).solve(target));
    return on_grid;
}

FlowsOnGrid FlowsOnGrid::at_spread(const LinearInstruments::PayFlows& flows, DiscountMemo& memo,
                                   std::int64_t curve_day, double spread) {
    FlowsOnGrid on_grid(flows, memo, curve_day);
    on_grid._hold(spread);
    return on_grid;
}

// Appends one factor per flow, so it may run only once per object. A spread of 0.01 on a flow at 2
// years gives exp(-0.02), about 0.9802.
void FlowsOnGrid::_hold(double spread) {
    _spread = spread;
    for (const double time : _times) {
        _spread_factors.push_back(std::exp(-spread * time));
    }
}

double FlowsOnGrid::value(std::size_t curve) const {
    double total = 0.0;
    for (std::size_t index = 0; index < _flows.size(); ++index) {
        total += _amount_times_df(curve, index) * _spread_factors[index];
    }
    return total;
}

std::vector<double> FlowsOnGrid::discount_factors(std::size_t curve) const {
    std::vector<double> factors;
    for (const std::size_t row : _rows) {
        // The plain curve factor; the held spread is not included.
        factors.push_back(_memo.factors()[row + curve]);
    }
    return factors;
}

void FlowsOnGrid::moved_values(std::size_t curve, const ZeroShifts& constants, const ZeroShifts& weights,
                               const std::vector<double>& flow_moves, double* out) const {
    const std::size_t moves = constants.count();
    std::vector<double> constant(moves);
    std::vector<double> weight(moves, 0.0);
    // The loop below accumulates, so whatever `out` held before is cleared first.
    std::fill(out, out + moves, 0.0);
    for (std::size_t index = 0; index < _flows.size(); ++index) {
        const double held = _amount_times_df(curve, index) * _spread_factors[index];
        const double time = _times[index];
        constants.shifts(time, constant.data());
        // With no weights, flow_moves is never read and may be empty; otherwise it needs one entry
        // per flow.
        if (weights.count()) {
            weights.shifts(time, weight.data());
        }
        for (std::size_t move = 0; move < moves; ++move) {
            const double shift = constant[move] + (weights.count() ? weight[move] * flow_moves[index] : 0.0);
            // The flow's value is scaled by the extra shift only: 1.0 at 2 years with a shift of
            // 0.0001 becomes exp(-0.0002), about 0.9998.
            out[move] += held * std::exp(-shift * time);
        }
    }
}

double FlowsOnGrid::_amount_times_df(std::size_t curve, std::size_t index) const {
    // Nothing is checked here: a curve number past the grid's count would read the next day's
    // factors.
    return std::get<2>(_flows[index]) * _memo.factors()[_rows[index] + curve];
}

}  // namespace Book
