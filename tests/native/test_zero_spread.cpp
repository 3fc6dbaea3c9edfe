#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "book/zero_spread.h"
#include "curve_fixtures.h"

using Book::SpreadFlows;

namespace {

// A 30-year bond's flows: a 2.5 % coupon twice a year and the face, discounted at 4 % continuously.
SpreadFlows thirty_year_flows() {
    std::vector<double> present_values;
    std::vector<double> times;
    for (int period = 1; period <= 60; ++period) {
        const double time = period / 2.0;
        times.push_back(time);
        present_values.push_back((0.0125 + (period == 60 ? 1.0 : 0.0)) * std::exp(-0.04 * time));
    }
    return {present_values, times};
}

}  // namespace

class ZeroSpreadRoots : public ::testing::TestWithParam<double> {};

// Far from 0 either way, the search lands on the spread that prices the flows
// (to the rounding of their value), whichever side of it Newton's first step falls.
TEST_P(ZeroSpreadRoots, RepricesTheFlows) {
    const SpreadFlows flows = thirty_year_flows();
    const double target = flows.value(GetParam());
    const double spread = flows.solve(target);
    EXPECT_NEAR(spread, GetParam(), 1e-13);
    EXPECT_NEAR(flows.value(spread), target, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Spreads, ZeroSpreadRoots, ::testing::Values(0.0, 1e-7, -0.0125, 0.03, 0.25, -0.035, 4.5));

TEST(ZeroSpread, NoSpreadWithinTheLimitsIsAFailureThatSaysSo) {
    const SpreadFlows flows = thirty_year_flows();
    for (const double target : {flows.value(-5.1), flows.value(5.1), -1.0}) {
        const std::string text = curve_fixtures::runtime_error_text([&] { flows.solve(target); });
        EXPECT_EQ(text.rfind("no z-spread within +-50000 bp prices the flows to ", 0), 0u) << text;
    }
    // Paid on the curve date, the flows are worth the same at any spread.
    const SpreadFlows today({0.999}, {0.0});
    EXPECT_THROW(today.solve(0.9997), std::runtime_error);
    EXPECT_EQ(today.solve(0.999), 0.0);
}
