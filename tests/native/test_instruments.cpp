/*
 * Pins down the error texts of Bill and Bond and what each instrument remembers between calls. The
 * helpers build an EvaluationContext whose calendar is filed under "CAL", the name both
 * instruments look up, so a test changes business days by passing another calendar. The caching
 * tests depend on call order: the first context given to an instrument decides what later calls
 * return, and a new instrument shows the uncached answer.
 */
#include <gtest/gtest.h>

#include <string>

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
