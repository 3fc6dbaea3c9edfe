#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "book/yield_risk.h"
#include "curve_fixtures.h"

using namespace curve_fixtures;
using Book::BillTerm;
using LinearInstruments::Bond;

namespace {

// The first and second derivatives of a price function at `rate` by central
// differences over steps of 1e-4 and 5e-5, combined to cancel the error of order
// step squared.
Book::YieldPrice differences(const std::function<double(double)>& price, double rate) {
    auto at = [&](double step) {
        const double up = price(rate + step);
        const double centre = price(rate);
        const double down = price(rate - step);
        return Book::YieldPrice{centre, (up - down) / (2 * step), (up - 2 * centre + down) / (step * step)};
    };
    const auto wide = at(1e-4);
    const auto narrow = at(5e-5);
    return {wide.price, (4 * narrow.slope - wide.slope) / 3, (4 * narrow.curvature - wide.curvature) / 3};
}

void expect_derivatives(const Book::YieldPrice& analytic, const Book::YieldPrice& numeric) {
    EXPECT_NEAR(analytic.price, numeric.price, 1e-15);
    EXPECT_NEAR(analytic.slope, numeric.slope, 1e-9 * std::abs(numeric.slope) + 1e-12);
    EXPECT_NEAR(analytic.curvature, numeric.curvature, 1e-6 * std::abs(numeric.curvature) + 1e-6);
}

}  // namespace

struct BondCase {
    std::string name;
    Dates::Date dated;
    Dates::Date maturity;
    std::string frequency;
    rates::enums::YieldCalcType yield_type;
    dates::enums::DayCountMethod day_count;
    LinearInstruments::Conventions conventions{};
};

// Coupon dates back from the maturity, ICMA accrual, settlement a business day on.
constexpr LinearInstruments::Conventions market_conventions{
    LinearInstruments::CouponDates::backward, LinearInstruments::Accrual::icma, LinearInstruments::LagDays::business};

class BondYieldPrice : public ::testing::TestWithParam<BondCase> {};

// The derivatives are those of the bond's own yield-to-price (Bond::yield_to_dirty_price)
// in every case its formula treats apart.
TEST_P(BondYieldPrice, DerivativesAreThoseOfTheBondsOwnPrice) {
    const auto& param = GetParam();
    const auto ctx = context_on(market_date);
    Bond bond("", "", param.dated, param.dated, param.maturity, FOLLOWING, param.day_count, "CAL", 0.043, 0.04, RATE,
              1.0, Tenor(param.conventions.lag == LinearInstruments::LagDays::business ? "1D" : "0D"),
              Tenor(param.frequency), param.yield_type, param.conventions);
    const double yield = bond.yield(ctx);
    const auto analytic = Book::bond_yield_price(bond, yield, ctx);
    EXPECT_EQ(analytic.price, bond.dirty_price(ctx));
    expect_derivatives(analytic,
                       differences([&](double rate) { return bond.yield_to_dirty_price(rate, ctx); }, yield));
}

INSTANTIATE_TEST_SUITE_P(
    Conventions, BondYieldPrice,
    ::testing::Values(
        BondCase{"ThirtyYearsSemiAnnual", make_date(2024, 1, 15), make_date(2054, 1, 15), "6M", STREET, ACT_365F},
        BondCase{"MonthlyActual360", make_date(2024, 2, 20), make_date(2031, 2, 20), "1M", STREET, ACT_360},
        BondCase{"AnnualActual365", make_date(2023, 6, 30), make_date(2033, 6, 30), "1Y", STREET, ACT_365},
        // One period left: simple interest over the fraction of it.
        BondCase{"LastPeriod", make_date(2023, 7, 15), make_date(2024, 7, 15), "1Y", STREET, ACT_365F},
        // Settling before the dated date: the full first period, its fraction in single precision.
        BondCase{"ForwardSettling", make_date(2024, 4, 15), make_date(2034, 4, 15), "6M", STREET, ACT_365F},
        BondCase{"SimpleYield", make_date(2024, 1, 15), make_date(2040, 1, 15), "6M", SIMPLE_YIELD, ACT_365F},
        BondCase{"CurrentYield", make_date(2024, 1, 15), make_date(2040, 1, 15), "3M", CURRENT_YIELD, ACT_365F},
        // Coupon dates back from the maturity, a short first period: c/n at each, as the library's STREET has it.
        BondCase{"BackwardOddFirst", make_date(2024, 1, 10), make_date(2033, 11, 30), "6M", STREET, ACT_365F,
                 {LinearInstruments::CouponDates::backward}},
        // ICMA: each period's own coupon, the odd first one's too, periods to it by ICMA fractions.
        BondCase{"IcmaMonthEndOddFirst", make_date(2024, 1, 10), make_date(2033, 11, 30), "6M", STREET, ACT_ACT,
                 market_conventions},
        BondCase{"IcmaAnnual", make_date(2023, 7, 4), make_date(2054, 7, 4), "1Y", STREET, ACT_ACT,
                 market_conventions},
        // The last period compounds under ICMA.
        BondCase{"IcmaLastPeriod", make_date(2023, 9, 15), make_date(2024, 9, 15), "1Y", STREET, ACT_ACT,
                 market_conventions},
        // Settling before the dated date: periods from settlement, the odd first period's coupon in full.
        BondCase{"IcmaForwardSettling", make_date(2024, 4, 2), make_date(2034, 2, 15), "6M", STREET, ACT_ACT,
                 market_conventions}),
    [](const auto& info) { return info.param.name; });

struct BillCase {
    std::string name;
    double discount_rate;
    BillTerm term;
    double investment_rate;
};

class InvestmentRate : public ::testing::TestWithParam<BillCase> {};

// Treasury's investment rate of a bill bought at its discount rate over 360
// days: 365 d / (360 - d t) up to half a year; beyond it the root of the
// quadratic, here worked in exact fractions.
TEST_P(InvestmentRate, OfTheDiscountPrice) {
    const auto& param = GetParam();
    const double price = 1 - param.discount_rate * param.term.days / 360;
    const double rate = Book::investment_rate(price, param.term);
    EXPECT_NEAR(rate, param.investment_rate, 1e-15);
    const auto at = Book::bill_yield_price(rate, param.term);
    EXPECT_NEAR(at.price, price, 1e-15);
    expect_derivatives(at, differences([&](double trial) { return Book::bill_yield_price(trial, param.term).price; },
                                       rate));
}

// Settling on its maturity date, a bill has no days to earn a yield over.
TEST(BillTerm, RefusesABillSettlingOnItsMaturity) {
    const auto ctx = context_on(market_date);
    LinearInstruments::Bill bill("", "", make_date(2023, 12, 1), market_date, FOLLOWING, ACT_360, "CAL", 0.05, RATE,
                                 1.0, Tenor("0D"));
    EXPECT_THROW(Book::bill_term(bill, ctx), std::domain_error);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, InvestmentRate,
    ::testing::Values(BillCase{"FourWeeks", 0.0527, {28, 365}, 365 * 0.0527 / (360 - 0.0527 * 28)},
                      BillCase{"SixMonthsInALeapYear", 0.053, {182, 366}, 366 * 0.053 / (360 - 0.053 * 182)},
                      // 2t = year: both formulas, the same rate.
                      BillCase{"HalfALeapYear", 0.05, {183, 366}, 366 * 0.05 / (360 - 0.05 * 183)},
                      BillCase{"FiftyTwoWeeks", 0.048, {364, 365}, 0.050512965658946641}),
    [](const auto& info) { return info.param.name; });
