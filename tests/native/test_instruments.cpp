#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "rates/bill.h"
#include "rates/bond.h"
#include "thrown_text.h"

using namespace dates::enums;
using namespace rates::enums;
using Calendar::HolidayCalendar;
using Dates::Date;
using Dates::make_date;
using LinearInstruments::Bill;
using LinearInstruments::Bond;

namespace {

EvaluationContext context_on(const Date& market_date, const HolidayCalendar& cal = HolidayCalendar()) {
    return EvaluationContext(market_date, {{"CAL", cal}}, {}, {});
}

// The calendar's own name, "HOL", plays no part in the lookup, since context_on files it under
// "CAL". Saturday and Sunday are passed explicitly as its weekend.
HolidayCalendar with_holiday(const Date& holiday) {
    return HolidayCalendar("HOL", {holiday}, {std::chrono::Saturday, std::chrono::Sunday});
}

Bill bill(QuoteType quote_type) {
    return Bill("UST", "USD", make_date(2024, 1, 4), make_date(2024, 6, 27), FOLLOWING, ACT_360, "CAL", 0.99,
                quote_type, 1e6, Tenor("2D"));
}

// 5% semi-annual from 2020-01-15 to 2025-01-15; 2024-07-15 is a Monday.
Bond bond(QuoteType quote_type, YieldCalcType yield_type = STREET, const char* pay_freq = "6M") {
    // The quote of -1 suits the failure tests: as a dirty price it has no matching yield, and the
    // other tests never need a sensible quote.
    return Bond("T", "USD", make_date(2020, 1, 15), make_date(2020, 1, 15), make_date(2025, 1, 15), FOLLOWING,
                ACT_365F, "CAL", -1.0, 0.05, quote_type, 1.0, Tenor("2D"), Tenor(pay_freq), yield_type);
}

}  // namespace

// Failures reported to Python only as "Caught an unknown exception!": their
// text is checked here.
TEST(InstrumentFailures, BareMessages) {
    const auto ctx = context_on(make_date(2024, 3, 1));
    // The template argument states the type of the thrown text; a std::string and a const char*
    // are different types to a catch clause, so changing one for the other changes the failure.
    EXPECT_EQ(thrown_text<std::string>([&] { bill(CLEAN_PRICE).price(ctx); }), "Quote Type: 3not supported for Bills");
    EXPECT_EQ(thrown_text<std::string>([&] { bill(SPREAD).discount_rate(ctx); }), "Quote Type: 1not supported for Bills");
    EXPECT_EQ(thrown_text<std::string>([&] { bond(PRICE).clean_price(ctx); }), "Quote Type: 2not supported for Bonds");
    EXPECT_EQ(thrown_text<std::string>([&] { bond(RATE, US_TREASURY).dirty_price(ctx); }),
              "Yield Calculation: 3 is not supported");
    EXPECT_EQ(thrown_text<const char*>([&] { bond(RATE, STREET, "2Y").dirty_price(ctx); }),
              "PayFreq is not supported for Yield Componding computations");
    // The market date is still a day before maturity, but settlement two days later, on
    // 2025-01-16, is past it.
    EXPECT_EQ(thrown_text<const char*>([&] { bond(RATE).schedule(context_on(make_date(2025, 1, 14))); }),
              "Settlement Date is past Maturity");
    // No yield gives a negative dirty price under STREET (the quote is -1).
    EXPECT_EQ(thrown_text<std::string>([&] { bond(DIRTY_PRICE).yield(ctx); }),
              "Solver did not converge after 1000000.000000 iterations");
    // A default context holds no calendars, so the lookup of "CAL" fails.
    EXPECT_EQ(thrown_text<std::string>([&] { bill(RATE).schedule(EvaluationContext()); }),
              "Could not find calendar CAL in calendar map");
}

// Only the market date keys the cache: a later context whose calendar makes
// the cached settlement date a holiday still gets it.
TEST(SettlementDate, CachedByMarketDateOnly) {
    const auto holiday = with_holiday(make_date(2024, 3, 4));
    auto cached = bill(PRICE);
    // Friday 1 March plus two days is Sunday 3 March, which FOLLOWING moves to Monday the 4th.
    EXPECT_EQ(cached.get_settlement_date(context_on(make_date(2024, 3, 1))), make_date(2024, 3, 4));
    EXPECT_EQ(cached.get_settlement_date(context_on(make_date(2024, 3, 1), holiday)), make_date(2024, 3, 4));
    // A new bill has nothing cached, so the holiday on the 4th pushes settlement to the 5th.
    EXPECT_EQ(bill(PRICE).get_settlement_date(context_on(make_date(2024, 3, 1), holiday)), make_date(2024, 3, 5));
}

TEST(BondSchedule, FullScheduleKeepsTheCalendarOfTheFirstContext) {
    const auto holiday = with_holiday(make_date(2024, 7, 15));
    // The bond is taken by reference so that the call sees the schedule this same object built
    // earlier.
    const auto pay_date_of_first_row = [](Bond& b, const EvaluationContext& ctx) {
        return std::get<4>(b.schedule(ctx).front());
    };
    auto first_default = bond(RATE);
    first_default.schedule(context_on(make_date(2024, 3, 1)));
    // The market date differs from the first call's, so a value cached by market date cannot
    // explain the unchanged payment date.
    EXPECT_EQ(pay_date_of_first_row(first_default, context_on(make_date(2024, 3, 8), holiday)),
              make_date(2024, 7, 15));
    auto first_holiday = bond(RATE);
    EXPECT_EQ(pay_date_of_first_row(first_holiday, context_on(make_date(2024, 3, 8), holiday)),
              make_date(2024, 7, 16));
}

namespace {

using LinearInstruments::Accrual;
using LinearInstruments::Conventions;
using LinearInstruments::CouponDates;
using LinearInstruments::LagDays;

const Conventions treasury{CouponDates::backward, Accrual::icma, LagDays::business};

// Friday 2024-03-29 is a holiday.
HolidayCalendar good_friday() {
    return with_holiday(make_date(2024, 3, 29));
}

Bond treasury_bond(const Date& dated, const Date& maturity, double coupon, double quote, QuoteType quote_type) {
    return Bond("T", "USD", dated, dated, maturity, FOLLOWING, ACT_ACT, "CAL", quote, coupon, quote_type, 1.0,
                Tenor("1D"), Tenor("6M"), STREET, treasury);
}

// Sum of amount x (1 + y / 2)^-(w + k) over the payments, one a period from w periods away.
double discounted(const std::vector<double>& amounts, double w, double yield) {
    double value = 0.0;
    for (std::size_t k = 0; k < amounts.size(); ++k) {
        value += amounts[k] * std::pow(1 + yield / 2, -(w + static_cast<double>(k)));
    }
    return value;
}

struct LagCase {
    const char* lag;
    LagDays days;
    Date expected;
};

}  // namespace

class SettlementLag : public ::testing::TestWithParam<LagCase> {};

// From Thursday 2024-03-28: 2D are the Saturday, moved to Monday; T+2 are two business days, Monday and Tuesday.
TEST_P(SettlementLag, CalendarOrBusinessDays) {
    const auto& c = GetParam();
    Bill b("UST", "USD", make_date(2024, 1, 4), make_date(2024, 6, 27), FOLLOWING, ACT_360, "CAL", 0.99, PRICE, 1.0,
           Tenor(c.lag), Conventions{CouponDates::forward, Accrual::day_count, c.days});
    EXPECT_EQ(b.get_settlement_date(context_on(make_date(2024, 3, 28), good_friday())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lags, SettlementLag,
                         ::testing::Values(LagCase{"2D", LagDays::calendar, make_date(2024, 4, 1)},
                                           LagCase{"2D", LagDays::business, make_date(2024, 4, 2)},
                                           LagCase{"1D", LagDays::calendar, make_date(2024, 4, 1)},
                                           LagCase{"1D", LagDays::business, make_date(2024, 4, 1)},
                                           LagCase{"0D", LagDays::business, make_date(2024, 3, 28)},
                                           LagCase{"4D", LagDays::business, make_date(2024, 4, 4)}));

TEST(MarketConventions, RefusedWhereTheyMeanNothing) {
    EXPECT_THROW(Bill("UST", "USD", make_date(2024, 1, 4), make_date(2024, 6, 27), FOLLOWING, ACT_360, "CAL", 0.99,
                      PRICE, 1.0, Tenor("1W"), Conventions{CouponDates::forward, Accrual::day_count, LagDays::business}),
                 std::invalid_argument);
    EXPECT_THROW(Bill("UST", "USD", make_date(2024, 1, 4), make_date(2024, 6, 27), FOLLOWING, ACT_360, "CAL", 0.99,
                      PRICE, 1.0, Tenor("1D"), treasury),
                 std::invalid_argument);
}

// A Treasury note maturing at a month end, settling T+1 over Good Friday on 2024-04-01: 32 of the 184 days of its
// coupon period accrued; 14 coupons of 2.125 % left, the first 152 / 184 of a period away. Yield and price are
// each other's: the price found from the yield gives the yield back.
TEST(MarketConventions, TreasuryAccruedInterestAndStreetYield) {
    const auto ctx = context_on(make_date(2024, 3, 28), good_friday());
    auto by_yield = treasury_bond(make_date(2024, 2, 29), make_date(2031, 2, 28), 0.0425, 0.042, RATE);
    EXPECT_EQ(by_yield.get_settlement_date(ctx), make_date(2024, 4, 1));
    const auto remaining = by_yield.schedule(ctx);
    ASSERT_EQ(remaining.size(), 14u);
    EXPECT_EQ(std::get<0>(remaining[0]), make_date(2024, 4, 1));
    EXPECT_EQ(std::get<1>(remaining[0]), make_date(2024, 8, 31));
    EXPECT_EQ(std::get<4>(remaining[0]), make_date(2024, 9, 2));
    EXPECT_EQ(std::get<1>(remaining[1]), make_date(2025, 2, 28));
    EXPECT_EQ(std::get<3>(remaining[1]), 0.5);
    const double accrued = 0.0425 * (0.5 * 32 / 184);
    EXPECT_EQ(by_yield.unit_accrued_interests(ctx), accrued);
    std::vector<double> amounts(14, 0.02125);
    amounts.back() += 1.0;
    const double dirty = by_yield.dirty_price(ctx);
    EXPECT_NEAR(dirty, discounted(amounts, 152.0 / 184, 0.042), 1e-15);
    EXPECT_EQ(by_yield.clean_price(ctx), dirty - accrued);
    auto by_price = treasury_bond(make_date(2024, 2, 29), make_date(2031, 2, 28), 0.0425, dirty, DIRTY_PRICE);
    EXPECT_NEAR(by_price.yield(ctx), 0.042, 1e-12);
}

// Settling before its dated date, a new note has accrued nothing, and its short first coupon (5 December to
// 31 May, 178 of the 183 days of its notional period) is 9 / 183 of a period and a period away.
TEST(MarketConventions, OddFirstCouponBeforeTheDatedDate) {
    const auto ctx = context_on(make_date(2023, 11, 20));
    auto note = treasury_bond(make_date(2023, 12, 5), make_date(2028, 11, 30), 0.045, 0.047, RATE);
    EXPECT_EQ(note.unit_accrued_interests(ctx), 0.0);
    const auto remaining = note.schedule(ctx);
    ASSERT_EQ(remaining.size(), 10u);
    EXPECT_EQ(std::get<0>(remaining[0]), make_date(2023, 12, 5));
    EXPECT_EQ(std::get<1>(remaining[0]), make_date(2024, 5, 31));
    EXPECT_EQ(std::get<3>(remaining[0]), 0.5 * 178 / 183);
    std::vector<double> amounts(10, 0.0225);
    amounts.front() = 0.045 * (0.5 * 178 / 183);
    amounts.back() += 1.0;
    EXPECT_NEAR(note.dirty_price(ctx), discounted(amounts, 9.0 / 183 + 1, 0.047), 1e-15);
    // Settled in its first period, it accrues over the notional period too.
    EXPECT_EQ(note.unit_accrued_interests(context_on(make_date(2024, 1, 9))), 0.045 * (0.5 * 36 / 183));
    // Its flows are timed from settlement by ACT/365F.
    EXPECT_EQ(std::get<1>(note.unit_flows(ctx).front()), 192 / 365.0);
}
