// The book job's z-spread: the constant spread s on a zero curve's continuously
// compounded rates at which an instrument's flows are worth its price,
//     sum over the flows of amount x df(t) x exp(-s t) = price,
// t the flow's time in years from the curve date (ACT/365F, the zero curve's
// own time), df its discount factor on the curve. Positive when the instrument
// is cheap to the curve.
#pragma once

#include <vector>

namespace Book {

// The search stops once a step moves the spread by less than this (1e-8 bp).
inline constexpr double zero_spread_tolerance = 1e-12;
// No spread beyond this, either way, is looked for (500 % a year).
inline constexpr double zero_spread_limit = 5.0;

// The flows' present values over the curve (amount x discount factor) and
// their times in years, one of each per flow.
class SpreadFlows {
public:
    SpreadFlows(std::vector<double> present_values, std::vector<double> times);

    // The value of the flows with the spread on their rates.
    double value(double spread) const;

    // The spread at which the flows are worth `target`: Newton's method with the
    // exact slope, each step kept inside the bracket of spreads known to lie on
    // either side of the root (halving it when a step would leave it), from 0
    // until a step is below zero_spread_tolerance. The value falls as the
    // spread rises, convexly for flows of positive value, so once a step has
    // landed short of the root every later one approaches it from that side.
    // Throws std::runtime_error when no spread within +-zero_spread_limit
    // reprices the flows.
    double solve(double target) const;

private:
    std::vector<double> _present_values;
    std::vector<double> _times;
};

}  // namespace Book
