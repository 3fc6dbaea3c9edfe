#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "book/zero_shifts.h"

using Book::ZeroShifts;

// Two moves given at 2 and 10 years: a steepener and a parallel shift.
TEST(ZeroShifts, LinearBetweenKnotsAndFlatBeyond) {
    const ZeroShifts moves({2.0, 10.0}, {-0.0025, 0.0025, 0.01, 0.01});
    ASSERT_EQ(moves.count(), 2u);
    struct Case {
        double years;
        double steepener;
    };
    for (const Case& at : std::vector<Case>{{0.0, -0.0025}, {1.0, -0.0025}, {2.0, -0.0025}, {6.0, 0.0},
                                            {8.0, 0.00125}, {10.0, 0.0025}, {30.0, 0.0025}}) {
        EXPECT_NEAR(moves.shift(0, at.years), at.steepener, 1e-18) << at.years;
        EXPECT_EQ(moves.shift(1, at.years), 0.01) << at.years;
        double shifts[2];
        moves.shifts(at.years, shifts);
        EXPECT_EQ(shifts[0], moves.shift(0, at.years));
        EXPECT_EQ(shifts[1], 0.01);
    }
}

TEST(ZeroShifts, RefusesWhatIsNotAMoveOfTheCurve) {
    EXPECT_EQ(ZeroShifts().count(), 0u);
    EXPECT_EQ(ZeroShifts({1.0}, {}).count(), 0u);
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> refused{
        {{2.0, 2.0}, {0.0, 0.0}},        // knots that do not increase
        {{5.0, 2.0}, {0.0, 0.0}},
        {{NAN}, {0.0}},                  // a knot that is not a time
        {{}, {0.01}},                    // shifts without a knot
        {{1.0, 2.0}, {0.01, 0.01, 0.0}},  // not a whole row per move
        {{1.0}, {INFINITY}},             // a shift that is not finite
    };
    for (const auto& [knots, shifts] : refused) {
        EXPECT_THROW(ZeroShifts(knots, shifts), std::invalid_argument);
    }
}
