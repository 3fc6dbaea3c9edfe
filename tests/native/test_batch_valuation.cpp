#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "book/batch_valuation.h"
#include "curve_fixtures.h"
#include "instrument_rows.h"
#include "rates/risk_curves.h"
#include "rates/zero_curve.h"

using namespace curve_fixtures;
using LinearInstruments::Bill;
using LinearInstruments::Bond;

namespace {

// Pillars come out of a map in date order, so factor i belongs to days[i]. Only the counts are
// compared, not the dates, and a curve of another class makes the reference cast throw
// std::bad_cast.
std::vector<double> factors_on(const std::shared_ptr<YieldCurves::YieldCurve>& curve,
                               const std::vector<std::int64_t>& days) {
    auto& zero = dynamic_cast<YieldCurves::ZeroCurve&>(*curve);
    std::vector<double> factors;
    for (const auto& [date, df] : zero.get_pillars()) {
        factors.push_back(df);
    }
    EXPECT_EQ(factors.size(), days.size());
    return factors;
}

}  // namespace

// Prices and a bond's yield are the instrument's own, the same bits; a bill's
// yield is its investment rate; the z-spread reprices the dirty price over the
// calibrated curve, and the curve's risk is that of the shocked curves with it
// held.
TEST(BatchValuation, FiguresOfTheCurvesAndYieldsAndFailuresStayOnTheirRows) {
    const auto ctx = context_on(market_date);
    const auto base = std::make_shared<YieldCurves::ZeroCurve>(
        "Z", market_date,
        YieldCurves::InstrumentList{bill(make_date(2024, 5, 30), 0.99), bond(make_date(2034, 1, 17), 0.04)}, CONTINUOUS,
        LOGLINEAR, LOGLINEAR);
    RiskCurves::RiskYieldCurveSet risk(base);
    std::vector<std::shared_ptr<YieldCurves::YieldCurve>> curves{base, risk.get_parallel_curve(0.0001, ctx),
                                                                 risk.get_parallel_curve(-0.0001, ctx)};
    std::vector<std::int64_t> days;
    for (auto& curve : curves) {
        curve->get_df(ctx, market_date, ACT_365F);
    }
    for (const auto& [date, df] : dynamic_cast<YieldCurves::ZeroCurve&>(*base).get_pillars()) {
        days.push_back(Dates::serial_day(date));
    }
    std::vector<std::vector<double>> rows;
    for (const auto& curve : curves) {
        rows.push_back(factors_on(curve, days));
    }
    const YieldCurveModels::NielsonSiegelSvenssonModel model(0.04, -0.01, 0.0, 0.0, 1.5, 6.0);
    // Three scenarios: the zero curve itself, its -1 bp shock and a copy moved 1 % up at every pillar.
    rows.push_back(rows[0]);
    rows.push_back(rows[2]);
    rows.push_back(rows[0]);
    for (std::size_t pillar = 0; pillar < days.size(); ++pillar) {
        rows.back()[pillar] *= std::exp(-0.01 * (days[pillar] - days[0]) / 365.0);
    }
    const Book::BookCurves book_curves(YieldCurves::DiscountGrid(days, rows, LOGLINEAR), 0, model, CONTINUOUS, 3);
    const InstrumentRows table;
    for (const unsigned threads : {1u, 3u}) {
        const auto figures = Book::value_instruments(table.view(), book_curves, ctx, threads);

        Bill the_bill("", "", make_date(2024, 1, 4), make_date(2024, 8, 29), FOLLOWING, ACT_360, "CAL", 0.976, PRICE,
                      1.0, Tenor("0D"));
        Bond the_bond("", "", make_date(2024, 1, 15), make_date(2024, 1, 15), make_date(2031, 1, 15), FOLLOWING,
                      ACT_365F, "CAL", 0.97, 0.035, CLEAN_PRICE, 1.0, Tenor("0D"), Tenor("6M"), STREET);
        const LinearInstruments::Conventions market{LinearInstruments::CouponDates::backward,
                                                    LinearInstruments::Accrual::icma,
                                                    LinearInstruments::LagDays::business};
        Bond conventional("", "", make_date(2023, 12, 5), make_date(2023, 12, 5), make_date(2028, 11, 30), FOLLOWING,
                          ACT_ACT, "CAL", 0.042, 0.045, RATE, 1.0, Tenor("1D"), Tenor("6M"), STREET, market);
        EXPECT_EQ(figures.dirty_price[3], conventional.dirty_price(ctx));
        EXPECT_EQ(figures.accrued[3], conventional.unit_accrued_interests(ctx));
        EXPECT_FALSE(figures.failures[3]);
        EXPECT_EQ(figures.dirty_price[0], the_bill.price(ctx));
        // Settling on the market date, 1 March 2024: 181 days to maturity, a year of 365.
        EXPECT_DOUBLE_EQ(figures.yield[0], (1 - 0.976) / 0.976 * 365 / 181);
        EXPECT_EQ(figures.clean_price[1], 0.97);
        EXPECT_EQ(figures.dirty_price[1], the_bond.dirty_price(ctx));
        EXPECT_EQ(figures.accrued[1], the_bond.unit_accrued_interests(ctx));
        EXPECT_EQ(figures.yield[1], the_bond.yield(ctx));

        // The flows' value over a curve with a z-spread on its continuously compounded rates.
        auto flows_over = [&](Bond& bond, double spread, const std::shared_ptr<YieldCurves::YieldCurve>& curve) {
            double value = 0.0;
            for (const auto& [date, year_fraction, amount] : bond.unit_flows(ctx)) {
                const double years = Dates::days_between(market_date, date) / 365.0;
                value += amount * curve->get_df(ctx, date, ACT_365F) * std::exp(-spread * years);
            }
            return value;
        };
        // The market-convention bond's flows, paid on its own dates, at its z-spread reprice its dirty price.
        EXPECT_NEAR(flows_over(conventional, figures.z_spread_bp[3] / 1e4, base), figures.dirty_price[3], 1e-14);
        const double spread = figures.z_spread_bp[1] / 1e4;
        auto value_over = [&](const std::shared_ptr<YieldCurves::YieldCurve>& curve) {
            return flows_over(the_bond, spread, curve);
        };
        const double dirty = the_bond.dirty_price(ctx);
        EXPECT_NEAR(value_over(base), dirty, 1e-14);
        // Cheap to the curve it was not part of: a price below the curve's, a positive spread.
        EXPECT_GT(spread, 0.0);
        const double up = value_over(curves[1]);
        const double down = value_over(curves[2]);
        EXPECT_NEAR(figures.duration[1], (down - up) / (2e-4 * dirty), 1e-10);
        EXPECT_NEAR(figures.convexity[1], (down - 2 * dirty + up) / (1e-8 * dirty), 1e-4);
        EXPECT_NEAR(figures.dv01[1], (down - up) / 2, 1e-15);
        // Each scenario's P&L: the flows over its curve, the z-spread held, less their value over the zero
        // curve; over the zero curve itself none at all, over its -1 bp shock the value of 1 bp.
        EXPECT_EQ(figures.scenario_pnl[3 * 1 + 0], 0.0);
        EXPECT_NEAR(figures.scenario_pnl[3 * 1 + 1], down - value_over(base), 1e-14);
        double moved_pnl = 0.0;
        for (const auto& [date, year_fraction, amount] : the_bond.unit_flows(ctx)) {
            const double years = Dates::days_between(market_date, date) / 365.0;
            moved_pnl += amount * base->get_df(ctx, date, ACT_365F) * std::exp(-spread * years) *
                         std::expm1(-0.01 * years);
        }
        EXPECT_NEAR(figures.scenario_pnl[3 * 1 + 2], moved_pnl, 1e-14);
        EXPECT_LT(moved_pnl, -0.04);
        EXPECT_TRUE(std::isnan(figures.scenario_pnl[3 * 2 + 1]));
        // At the price of its yield, which reprices the dirty price to the yield search's 1e-9.
        EXPECT_NEAR(figures.yield_dv01[1],
                    dirty * (figures.modified_duration[1] * 1e-4 - figures.yield_convexity[1] * 1e-8 / 2),
                    1e-9 * figures.yield_dv01[1]);

        EXPECT_FALSE(std::isnan(figures.nss_yield[1]));
        EXPECT_EQ(figures.nss_spread_bp[1], 1e4 * (figures.yield[1] - figures.nss_yield[1]));

        EXPECT_FALSE(figures.failures[0] || figures.failures[1]);
        ASSERT_TRUE(figures.failures[2]);
        EXPECT_TRUE(std::isnan(figures.clean_price[2]) && std::isnan(figures.convexity[2]) &&
                    std::isnan(figures.yield_dv01[2]));
        try {
            std::rethrow_exception(figures.failures[2]);
        } catch (const char* text) {
            EXPECT_STREQ(text, "Settlement Date is past Maturity");
        }
    }
}
