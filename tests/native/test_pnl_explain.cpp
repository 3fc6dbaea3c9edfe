#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "book/pnl_explain.h"
#include "curve_fixtures.h"
#include "instrument_rows.h"

using namespace curve_fixtures;
using LinearInstruments::Bill;
using LinearInstruments::Bond;

namespace {

// Tuesday, after the bill's maturity and a coupon of each live bond.
const Date later_date = make_date(2024, 9, 3);

// A zero curve at one continuously compounded rate from its date, out to 40 years.
YieldCurves::DiscountGrid flat_curve(const Date& date, double rate) {
    const std::int64_t day = Dates::serial_day(date);
    return YieldCurves::DiscountGrid({day, day + 40 * 365}, {{1.0, std::exp(-rate * 40)}}, LOGLINEAR);
}

double years_from(const Date& from, const Date& to) { return Dates::days_between(from, to) / 365.0; }

// The flows' value at a continuously compounded rate plus a spread, from `date`.
double value_at(const LinearInstruments::PayFlows& flows, const Date& date, double rate) {
    double value = 0.0;
    for (const auto& [pay_date, year_fraction, amount] : flows) {
        value += amount * std::exp(-rate * years_from(date, pay_date));
    }
    return value;
}

}  // namespace

// The earlier curve at 4 %, the later at 4.5 %, and the aged earlier curve moved not at all, by the whole move
// from it to the later curve, and by +50 bp: the last two take it onto the later curve.
TEST(PnlExplain, FiguresAtBothDatesAndTheFlowsBetweenThem) {
    const InstrumentRows earlier;
    InstrumentRows later;
    later.quote = {0.99, 0.955, 0.99, 0.0445};
    const Book::ExplainCurves curves{flat_curve(market_date, 0.04), flat_curve(later_date, 0.045),
                                     Book::ZeroShifts({1.0}, {0.0, 0.0, 0.005}), Book::ZeroShifts({1.0}, {0.0, 1.0, 0.0})};
    const auto ctx0 = context_on(market_date);
    const auto ctx1 = context_on(later_date);
    const auto figures = Book::explain_instruments(earlier.view(), later.view(), curves, ctx0, ctx1, 2);

    Bond bond0("", "", make_date(2024, 1, 15), make_date(2024, 1, 15), make_date(2031, 1, 15), FOLLOWING, ACT_365F,
               "CAL", 0.97, 0.035, CLEAN_PRICE, 1.0, Tenor("0D"), Tenor("6M"), STREET);
    Bond bond1 = bond0;
    bond1.set_quote(0.955, CLEAN_PRICE);
    EXPECT_EQ(figures.dirty_price0[1], bond0.dirty_price(ctx0));
    EXPECT_EQ(figures.yield0[1], bond0.yield(ctx0));
    EXPECT_EQ(figures.dirty_price1[1], bond1.dirty_price(ctx1));
    EXPECT_EQ(figures.yield1[1], bond1.yield(ctx1));
    const double spread0 = figures.z_spread0_bp[1] / 1e4;
    EXPECT_NEAR(value_at(bond0.unit_flows(ctx0), market_date, 0.04 + spread0), figures.dirty_price0[1], 1e-13);
    EXPECT_NEAR(value_at(bond1.unit_flows(ctx1), later_date, 0.045 + figures.z_spread1_bp[1] / 1e4),
                figures.dirty_price1[1], 1e-13);
    // The coupon of 15 July 2024, the first flow of the earlier date, is paid between them.
    const auto flows0 = bond0.unit_flows(ctx0);
    ASSERT_EQ(flows0.size(), bond1.unit_flows(ctx1).size() + 1);
    EXPECT_EQ(figures.received[1], std::get<2>(flows0[0]));
    EXPECT_EQ(figures.carry_price[1], bond1.yield_to_dirty_price(figures.yield0[1], ctx1));
    const auto flows1 = bond1.unit_flows(ctx1);
    EXPECT_NEAR(figures.aged_value[1], value_at(flows1, later_date, 0.04 + spread0), 1e-13);
    EXPECT_NEAR(figures.later_curve_value[1], value_at(flows1, later_date, 0.045 + spread0), 1e-13);
    EXPECT_EQ(figures.moved_values[3 * 1 + 0], figures.aged_value[1]);
    EXPECT_NEAR(figures.moved_values[3 * 1 + 1], figures.later_curve_value[1], 1e-13);
    EXPECT_NEAR(figures.moved_values[3 * 1 + 2], figures.later_curve_value[1], 1e-13);

    // The market-convention bond paid its coupon of 31 May 2024; both valued, nothing failed.
    EXPECT_GT(figures.received[3], 0.02);
    EXPECT_FALSE(figures.failures0[1] || figures.failures1[1] || figures.failures0[3] || figures.failures1[3]);

    // The bill matured between the dates: it paid its face, and has no later figures.
    EXPECT_EQ(figures.matured[0], 1);
    EXPECT_EQ(figures.received[0], 1.0);
    EXPECT_FALSE(figures.failures0[0] || figures.failures1[0]);
    EXPECT_TRUE(std::isnan(figures.dirty_price1[0]) && std::isnan(figures.aged_value[0]));
    // The bond that had matured before the earlier date fails there and has nothing to explain.
    EXPECT_TRUE(figures.failures0[2]);
    EXPECT_EQ(figures.matured[2], 1);
    EXPECT_TRUE(std::isnan(figures.received[2]) && std::isnan(figures.carry_price[2]));
}

TEST(PnlExplain, TheSameInstrumentsAtBothDates) {
    const InstrumentRows earlier;
    InstrumentRows later;
    later.kind.pop_back();
    const Book::ExplainCurves curves{flat_curve(market_date, 0.04), flat_curve(later_date, 0.04), {}, {}};
    EXPECT_THROW(Book::explain_instruments(earlier.view(), later.view(), curves, context_on(market_date),
                                           context_on(later_date), 1),
                 std::invalid_argument);
}
