#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "curve_fixtures.h"
#include "rates/curve_pricing.h"
#include "rates/zero_curve.h"
#include "thrown_text.h"

using namespace curve_fixtures;
using YieldCurves::InstrumentList;
using YieldCurves::Pillar;
using YieldCurves::ZeroCurve;

namespace {

using Pillars = std::map<Date, double>;

Date plus_days(const Date& date, int days) { return Date(std::chrono::sys_days(date) + std::chrono::days(days)); }

ZeroCurve zero_curve(const InstrumentList& instruments, InterpolationType interpolation = LINEAR,
                     const Date& curve_date = market_date) {
    return ZeroCurve("Z", curve_date, instruments, CONTINUOUS, interpolation, interpolation);
}

const Date may30 = make_date(2024, 5, 30);
const Date aug29 = make_date(2024, 8, 29);

}  // namespace

TEST(ZeroCurveInterpolation, OneLineThroughTwoPillarsInCalendarDays) {
    const Pillar lb{market_date, 1.0};
    const Pillar ub{plus_days(market_date, 7), 0.9};
    const auto linear = zero_curve({}, LINEAR);
    const auto loglinear = zero_curve({}, LOGLINEAR);

    // The product is formed before the division; the other grouping differs in the last bit here.
    const double product_first = 1.0 + ((0.9 - 1.0) * 6.0) / 7.0;
    ASSERT_NE(product_first, 1.0 + (0.9 - 1.0) * (6.0 / 7.0));
    EXPECT_EQ(linear.interpolate_df(lb, ub, plus_days(market_date, 6)), product_first);
    EXPECT_DOUBLE_EQ(linear.interpolate_df(lb, ub, plus_days(market_date, 14)), 0.8);
    EXPECT_DOUBLE_EQ(linear.interpolate_df(lb, ub, plus_days(market_date, -7)), 1.1);
    EXPECT_DOUBLE_EQ(loglinear.interpolate_df(lb, ub, plus_days(market_date, 5)), std::pow(0.9, 5.0 / 7.0));
    EXPECT_DOUBLE_EQ(loglinear.interpolate_df(lb, ub, plus_days(market_date, 14)), 0.81);

    const auto unknown = zero_curve({}, static_cast<InterpolationType>(7));
    EXPECT_EQ(runtime_error_text([&] { unknown.interpolate_df(lb, ub, market_date); }),
              "Interpolation Type: 7 is not supported");
}

TEST(ZeroCurveBootstrap, BillsPutTheirPricesAtTheirMaturitiesInMaturityOrder) {
    const auto late = bill(aug29, 0.975);
    const auto early = bill(may30, 0.987);
    auto curve = zero_curve({late, early});
    EXPECT_EQ(curve.get_instruments(), (InstrumentList{early, late}));
    EXPECT_EQ(curve.get_pillars(), (Pillars{{market_date, 1.0}}));

    EXPECT_EQ(curve.get_df(context_on(market_date), market_date, ACT_360), 1.0);
    EXPECT_EQ(curve.get_pillars(), (Pillars{{market_date, 1.0}, {may30, 0.987}, {aug29, 0.975}}));
}

// Every answer becomes a pillar: between pillars, past the last one (extending
// the last segment) and before the curve date (the same segment, not refused).
TEST(ZeroCurveDiscountFactor, StoresEveryDiscountFactorItComputes) {
    auto curve = zero_curve({bill(may30, 0.987), bill(aug29, 0.975)});
    const auto ctx = context_on(market_date);
    const Pillar p1{may30, 0.987};
    const Pillar p2{aug29, 0.975};
    const Date between = make_date(2024, 7, 1);
    const Date beyond = make_date(2024, 11, 28);
    const Date before = make_date(2024, 2, 1);

    EXPECT_EQ(curve.get_df(ctx, between, ACT_ACT), curve.interpolate_df(p1, p2, between));
    EXPECT_EQ(curve.get_df(ctx, beyond, ACT_ACT), curve.interpolate_df(p1, p2, beyond));
    EXPECT_EQ(curve.get_pillars().rbegin()->first, beyond);
    const Pillar last{beyond, curve.get_pillars().at(beyond)};
    EXPECT_EQ(curve.get_df(ctx, before, ACT_ACT), curve.interpolate_df(p2, last, before));
    const auto pillars = curve.get_pillars();
    EXPECT_EQ(pillars.size(), 6u);
    EXPECT_EQ(pillars.begin()->first, before);
    EXPECT_EQ(pillars.at(between), curve.interpolate_df(p1, p2, between));
}

// Dates asked for in any order become one pillar each, are found again as
// they were stored, and a later date is interpolated between its nearest pillars.
TEST(ZeroCurveDiscountFactor, PillarsAskedInAnyOrderAreFoundAgainAndBracketByNeighbours) {
    auto curve = zero_curve({bill(may30, 0.987), bill(aug29, 0.975)}, LOGLINEAR);
    const auto ctx = context_on(market_date);
    std::map<Date, double> answers;
    for (const int days : {150, 20, 90, 170, 5, 120, 60, 20, 200, 100, 300}) {
        const Date date = plus_days(market_date, days);
        const double df = curve.get_df(ctx, date, ACT_360);
        EXPECT_EQ(answers.emplace(date, df).first->second, df);
    }
    answers.emplace(market_date, 1.0);
    answers.emplace(aug29, 0.975);
    EXPECT_EQ(answers.at(may30), 0.987);  // 90 days on
    EXPECT_EQ(curve.get_pillars(), answers);
    for (const auto& [date, df] : answers) {
        EXPECT_EQ(curve.get_df(ctx, date, ACT_360), df);
    }
    const Date inside = plus_days(market_date, 95);
    const Pillar lb{may30, 0.987};
    const Pillar ub{plus_days(market_date, 100), answers.at(plus_days(market_date, 100))};
    EXPECT_EQ(curve.get_df(ctx, inside, ACT_360), curve.interpolate_df(lb, ub, inside));
}

// The bond's first coupon falls between known pillars and is interpolated;
// the flows beyond the last pillar are solved together with the maturity pillar.
TEST(ZeroCurveBootstrap, BondFlowsBeyondTheLastPillarAreSolvedWithTheMaturityPillar) {
    const auto the_bond = bond(make_date(2026, 1, 15), 0.045);
    auto curve = zero_curve({bill(aug29, 0.975), the_bond});
    const auto ctx = context_on(market_date);
    curve.get_df(ctx, market_date, ACT_365F);

    const auto pillars = curve.get_pillars();
    const auto flows = the_bond->flows(ctx);
    ASSERT_EQ(flows.size(), 4u);
    const Pillar lb{aug29, 0.975};
    const Pillar maturity{make_date(2026, 1, 15), pillars.at(make_date(2026, 1, 15))};
    EXPECT_EQ(pillars.at(make_date(2024, 7, 15)),
              curve.interpolate_df({market_date, 1.0}, lb, make_date(2024, 7, 15)));
    double value = 0.0;
    for (const auto& [date, yf, amount] : flows) {
        value += pillars.at(date) * amount;
    }
    EXPECT_NEAR(value, LinearInstruments::get_instrument_price(the_bond, ctx), 1e-9);
    // The solver's last evaluation was at the root, so the intermediate pillars lie on its segment.
    EXPECT_EQ(pillars.at(make_date(2025, 1, 15)), curve.interpolate_df(lb, maturity, make_date(2025, 1, 15)));
    EXPECT_EQ(pillars.at(make_date(2025, 7, 15)), curve.interpolate_df(lb, maturity, make_date(2025, 7, 15)));
    EXPECT_EQ(pillars.size(), 6u);
}

// A Saturday maturity pays on Monday: no flow on the maturity date, so the
// instrument adds no pillar and its unplaced flow is dropped.
TEST(ZeroCurveBootstrap, InstrumentNotPayingOnItsMaturityDateAddsNoPillar) {
    auto curve = zero_curve({bill(may30, 0.987), bill(make_date(2024, 6, 29), 0.98)});
    curve.get_df(context_on(market_date), market_date, ACT_360);
    EXPECT_EQ(curve.get_pillars(), (Pillars{{market_date, 1.0}, {may30, 0.987}}));
}

// Equal maturities keep the order given; the one bootstrapped later wins the pillar.
TEST(ZeroCurveBootstrap, LaterOfEqualMaturitiesOverwritesThePillar) {
    const auto cheap = bill(may30, 0.98);
    const auto dear = bill(may30, 0.99);
    for (const auto& [instruments, expected] :
         {std::pair{InstrumentList{cheap, dear}, 0.99}, std::pair{InstrumentList{dear, cheap}, 0.98}}) {
        auto curve = zero_curve(instruments);
        EXPECT_EQ(curve.get_df(context_on(market_date), may30, ACT_360), expected);
    }
}

TEST(ZeroCurveBootstrap, FailureLeavesThePillarsAsTheyWereAndTheNextCallStartsOver) {
    const auto broken = bill(aug29, 0.05, CLEAN_PRICE);
    auto curve = zero_curve({bill(may30, 0.987), broken});
    const auto ctx = context_on(market_date);
    EXPECT_EQ(thrown_text<std::string>([&] { curve.get_df(ctx, market_date, ACT_360); }),
              "Quote Type: 3not supported for Bills");
    EXPECT_EQ(curve.get_pillars(), (Pillars{{market_date, 1.0}}));
    EXPECT_FALSE(curve.is_calibrated());

    broken->set_quote(0.975, PRICE);
    EXPECT_EQ(curve.get_df(ctx, aug29, ACT_360), 0.975);
}

// What the curve cannot reach fails clearly instead of reading outside its pillars.
TEST(ZeroCurveGuards, UnreachableDatesAreRuntimeErrors) {
    const auto ctx = context_on(market_date);

    auto bare = zero_curve({});
    EXPECT_EQ(bare.get_df(ctx, market_date, ACT_360), 1.0);
    EXPECT_EQ(runtime_error_text([&] { bare.get_df(ctx, may30, ACT_360); }),
              "Zero curve Z needs two pillars to extrapolate from");
    EXPECT_EQ(bare.get_pillars().size(), 1u);

    const auto source = zero_curve({bill(may30, 0.987)});
    ZeroCurve copy(source);
    EXPECT_TRUE(copy.get_pillars().empty());
    EXPECT_EQ(runtime_error_text([&] { copy.get_df(ctx, may30, ACT_360); }),
              "Zero curve Z has no pillars: set its quotes before using it");
    copy.set_quotes({});
    EXPECT_EQ(copy.get_df(ctx, may30, ACT_360), 0.987);

    // Valued on an earlier market date, the bond's July coupon precedes the curve date.
    auto later = zero_curve({bond(make_date(2026, 1, 15), 0.045)}, LINEAR, aug29);
    EXPECT_EQ(runtime_error_text([&] { later.get_df(ctx, aug29, ACT_365F); }),
              "Zero curve Z cannot bootstrap a flow that has no pillar before it");
}

TEST(ZeroCurveQuotes, TooManyQuotesChangeNothing) {
    const auto early = bill(may30, 0.987);
    const auto late = bill(aug29, 0.975);
    auto curve = zero_curve({late, early});
    const auto ctx = context_on(market_date);
    curve.get_df(ctx, aug29, ACT_360);
    const auto calibrated = curve.get_pillars();

    EXPECT_THROW(curve.set_quotes({{0.05, RATE}, {0.05, RATE}, {0.05, RATE}}), std::invalid_argument);
    EXPECT_EQ(early->get_quote(), 0.987);
    EXPECT_EQ(late->get_quote_type(), PRICE);
    EXPECT_EQ(curve.get_pillars(), calibrated);

    // Fewer quotes than instruments: the earliest maturities take them, all pillars go.
    curve.set_quotes({{0.05, RATE}});
    EXPECT_EQ(early->get_quote(), 0.05);
    EXPECT_EQ(early->get_quote_type(), RATE);
    EXPECT_EQ(late->get_quote(), 0.975);
    EXPECT_EQ(curve.get_pillars(), (Pillars{{market_date, 1.0}}));
}

TEST(ZeroCurveConstruction, EmptyInstrumentHandleIsRejected) {
    EXPECT_THROW(zero_curve({bill(may30, 0.987), nullptr}), std::invalid_argument);
}
