#include "book/zero_spread.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace Book {

namespace {

// Bisection over the whole bracket takes about 43 halvings to reach the
// tolerance; Newton's steps take a handful.
constexpr int max_steps = 200;

struct ValueAndSlope {
    double value;
    double slope;
};

}  // namespace

SpreadFlows::SpreadFlows(std::vector<double> present_values, std::vector<double> times)
    : _present_values(std::move(present_values)), _times(std::move(times)) {
    if (_present_values.size() != _times.size()) {
        throw std::invalid_argument("a present value and a time per flow");
    }
}

double SpreadFlows::value(double spread) const {
    double total = 0.0;
    for (std::size_t index = 0; index < _times.size(); ++index) {
        total += _present_values[index] * std::exp(-spread * _times[index]);
    }
    return total;
}

double SpreadFlows::solve(double target) const {
    auto at = [this](double spread) {
        ValueAndSlope result{0.0, 0.0};
        for (std::size_t index = 0; index < _times.size(); ++index) {
            const double discounted = _present_values[index] * std::exp(-spread * _times[index]);
            result.value += discounted;
            result.slope -= discounted * _times[index];
        }
        return result;
    };
    // The root lies above `low` (where the flows are worth more than the
    // target) and below `high` (worth less), once the search has been to both.
    double low = -zero_spread_limit;
    double high = zero_spread_limit;
    double spread = 0.0;
    for (int step = 0; step < max_steps; ++step) {
        const ValueAndSlope here = at(spread);
        const double excess = here.value - target;
        if (excess == 0.0) {
            return spread;
        }
        (excess > 0.0 ? low : high) = spread;
        double next = spread - excess / here.slope;
        // Also catches a NaN step: a slope of 0 or values out of range.
        if (!(next > low && next < high)) {
            next = low + (high - low) / 2;
        }
        if (std::abs(next - spread) < zero_spread_tolerance) {
            // Closing in on a limit of the search: the root lies beyond it.
            if (std::abs(next) > zero_spread_limit - zero_spread_tolerance) {
                break;
            }
            return next;
        }
        spread = next;
    }
    std::ostringstream why;
    why.precision(10);
    why << "no z-spread within +-" << zero_spread_limit * 1e4 << " bp prices the flows to " << target;
    throw std::runtime_error(why.str());
}

}  // namespace Book
