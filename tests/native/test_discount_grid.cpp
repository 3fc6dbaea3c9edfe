/*
 * Holds DiscountGrid to the answers of the curves it is built from. One test feeds it the pillars
 * of a calibrated ZeroCurve and compares discount factors, another merges two curves with
 * different days into one grid, and the last lists inputs the constructor refuses. A lookup takes
 * two steps: locate turns a serial day into a position, and df reads one curve's factor there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "curve_fixtures.h"
#include "rates/discount_grid.h"
#include "rates/zero_curve.h"

using namespace curve_fixtures;
using YieldCurves::DiscountGrid;
using YieldCurves::ZeroCurve;

namespace {

std::int64_t serial(const Date& date) { return Dates::serial_day(date); }

// Goes through sys_days, a plain count of days, so an offset may be negative or cross month and
// year ends.
Date plus_days(const Date& date, int days) { return Date(std::chrono::sys_days(date) + std::chrono::days(days)); }

ZeroCurve calibrated_curve(InterpolationType interpolation) {
    ZeroCurve curve("Z", market_date, {bill(make_date(2024, 8, 29), 0.975), bond(make_date(2029, 1, 15), 0.0425)},
                    CONTINUOUS, interpolation, interpolation);
    // Called for its side effect: asking for a discount factor calibrates the curve, so the
    // pillars are there to be read afterwards.
    curve.get_df(context_on(market_date), market_date, ACT_365F);
    return curve;
}

}  // namespace

// A grid made of a calibrated curve's pillars answers every date as a fresh
// copy of the curve answers it first: at, between, after and before its pillars.
TEST(DiscountGrid, AnswersAsTheZeroCurveAnswersADateItHasNotStored) {
    for (const auto interpolation : {LINEAR, LOGLINEAR}) {
        const ZeroCurve curve = calibrated_curve(interpolation);
        std::vector<std::int64_t> days;
        std::vector<double> factors;
        for (const auto& [date, df] : curve.get_pillars()) {
            days.push_back(serial(date));
            factors.push_back(df);
        }
        const DiscountGrid grid(days, {factors}, interpolation);
        const auto ctx = context_on(market_date);
        for (const int offset : {-40, 0, 1, 59, 150, 181, 700, 1780, 1781, 2000, 4000}) {
            const Date date = plus_days(market_date, offset);
            // A new copy for each offset keeps a date stored by one query from influencing the
            // next.
            ZeroCurve fresh(curve);
            fresh.restore_calibration(curve.get_pillars(), true);
            // The comparison is exact, so grid and curve have to round alike, not merely agree
            // closely.
            EXPECT_EQ(grid.df(0, grid.locate(serial(date))), fresh.get_df(ctx, date, ACT_365F)) << offset;
        }
    }
}

TEST(DiscountGrid, CurvesOfTheirOwnDatesShareTheUnionOfThem) {
    const std::vector<std::int64_t> first{0, 100, 300};
    const std::vector<std::int64_t> second{0, 200};
    const auto grid = DiscountGrid::on_common_days({first, second}, {{1.0, 0.99, 0.97}, {1.0, 0.98}}, LINEAR);
    EXPECT_EQ(grid.days(), (std::vector<std::int64_t>{0, 100, 200, 300}));
    const DiscountGrid own_second(second, {{1.0, 0.98}}, LINEAR);
    for (const std::int64_t day : {0, 50, 100, 200, 300}) {
        // Days 100 and 300 come from the first curve only. Filling them in must not alter the
        // second curve, even past its own last day, 200.
        EXPECT_EQ(grid.df(1, grid.locate(day)), own_second.df(0, own_second.locate(day))) << day;
    }
    // Halfway between 0.99 on day 100 and 0.97 on day 300.
    EXPECT_EQ(grid.df(0, grid.locate(200)), 0.98);
}

TEST(DiscountGrid, RefusesWhatCannotBeAnswered) {
    // Refused in turn: a single day, a repeated day, and a second curve with one factor for two
    // days.
    EXPECT_THROW(DiscountGrid({0}, {{1.0}}, LINEAR), std::invalid_argument);
    EXPECT_THROW(DiscountGrid({0, 100, 100}, {{1.0, 0.9, 0.8}}, LINEAR), std::invalid_argument);
    EXPECT_THROW(DiscountGrid({0, 100}, {{1.0, 0.9}, {1.0}}, LINEAR), std::invalid_argument);
}
