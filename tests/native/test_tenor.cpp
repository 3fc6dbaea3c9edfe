/*
 * Covers Tenor from text to date: parsing into separate day, week, month and year counts,
 * arithmetic and ordering on those counts, and add_tenor, which applies them to a date and then
 * adjusts for business days. Tables drive the parsing and date cases, while plain tests hold the
 * error cases. Counts stay in their own units throughout, and overflow is expected to surface as
 * an exception, not to wrap.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/errors.h"
#include "date/tenor.h"

using namespace dates::enums;
using Dates::make_date;

struct ParseCase {
    const char* text;
    int days, weeks, months, years;
};

class TenorParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TenorParse, SetsOneCount) {
    const auto& c = GetParam();
    const Tenor t(c.text);
    // The text is kept as written, so "007W" stays "007W" although its count is 7.
    EXPECT_EQ(t.value, c.text);
    EXPECT_EQ(t.days, c.days);
    EXPECT_EQ(t.weeks, c.weeks);
    EXPECT_EQ(t.months, c.months);
    EXPECT_EQ(t.years, c.years);
}

// The last row is the lowest 32-bit value: its digits fit only together with the minus sign, so
// parsing the magnitude first as an int would fail.
INSTANTIATE_TEST_SUITE_P(Texts, TenorParse,
                         ::testing::Values(ParseCase{"3M", 0, 0, 3, 0}, ParseCase{"-1d", -1, 0, 0, 0},
                                           ParseCase{"0Y", 0, 0, 0, 0}, ParseCase{"007W", 0, 7, 0, 0},
                                           ParseCase{"10y", 0, 0, 0, 10}, ParseCase{"-2147483648D", INT32_MIN, 0, 0, 0}));

TEST(TenorParse, RejectsMalformedText) {
    // The whole text has to match: one optional minus, digits, one unit letter. Blanks, a plus
    // sign and even a trailing newline are refused.
    for (const char* text : {"3X", "M", "3MM", "+3M", " 3M", "3M ", "", "-M", "3M\n", "1.5Y", "--1D"}) {
        try {
            Tenor t(text);
            FAIL() << "parsed '" << text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string(text) + " can't be parsed into a valid tenor");
        }
    }
}

TEST(TenorParse, OutOfRangeNumber) {
    // The first two lie one step outside the 32-bit range on either side; the third is too long
    // for 64 bits as well.
    for (const char* text : {"2147483648D", "-2147483649M", "99999999999999999999Y"}) {
        try {
            Tenor t(text);
            FAIL() << "parsed '" << text << "'";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi");
            // what() says only "stoi"; the readable reason sits in a second base class, reached by
            // a cross-cast that throws std::bad_cast if the exception lacks it.
            EXPECT_EQ(dynamic_cast<const Errors::Explained&>(e).reason(),
                      std::string("the count of tenor ") + text + " does not fit in a 32-bit integer");
        }
    }
}

TEST(TenorArithmetic, KeepsTheLeftTextAndCombinesCounts) {
    const Tenor times = Tenor("6M") * 3;
    // The text no longer describes the counts after arithmetic: value says "6M" while months is
    // 18. Code that needs the length must read the counts.
    EXPECT_EQ(times.value, "6M");
    EXPECT_EQ(times.months, 18);

    const Tenor sum = Tenor("3M") + Tenor("1Y");
    EXPECT_EQ(sum.value, "3M");
    EXPECT_EQ(sum.months, 3);
    EXPECT_EQ(sum.years, 1);

    const Tenor difference = Tenor("1W") - Tenor("10D");
    EXPECT_EQ(difference.weeks, 1);
    // Units are not converted into each other, so one week less ten days stays as 1 and -10, not
    // -3 days.
    EXPECT_EQ(difference.days, -10);
}

TEST(TenorArithmetic, OverflowIsAnError) {
    EXPECT_THROW(Tenor("2147483647D") + Tenor("1D"), std::overflow_error);
    EXPECT_THROW(Tenor("-2147483648D") - Tenor("1D"), std::overflow_error);
    // Twice 1073741824 is 2147483648, one too many for 32 bits; one month less on the left gives
    // 2147483646, which fits.
    EXPECT_THROW(Tenor("1073741824M") * 2, std::overflow_error);
    EXPECT_EQ((Tenor("1073741823M") * 2).months, 2147483646);
}

TEST(TenorOrdering, ApproximateDayTotals) {
    EXPECT_TRUE(Tenor("1M") < Tenor("31D"));
    EXPECT_TRUE(Tenor("12M") < Tenor("1Y"));
    // Neither is less than the other, so an ordered container using this comparison would treat 4W
    // and 28D as the same key.
    EXPECT_FALSE(Tenor("4W") < Tenor("28D"));
    EXPECT_FALSE(Tenor("28D") < Tenor("4W"));
    // Totals beyond 32 bits still order correctly.
    EXPECT_TRUE(Tenor("2147483647D") < Tenor("2147483647Y"));
}

struct AddCase {
    Dates::Date date;
    const char* tenor;
    BusinessDayConvention bdc;
    Dates::Date expected;
};

class AddTenor : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddTenor, DefaultCalendar) {
    const auto& c = GetParam();
    EXPECT_EQ(add_tenor(c.date, Tenor(c.tenor), Calendar::HolidayCalendar(), c.bdc), c.expected);
}

// A day that the target month lacks spills into the next one: 31 January 2024 plus a month is 31
// February, hence 2 March. This also applies backwards, so 31 March less a month is 2 March.
// FOLLOWING moves later even for negative tenors: 20 days before 15 March is Saturday 24 February,
// which becomes Monday the 26th.
INSTANTIATE_TEST_SUITE_P(
    Moves, AddTenor,
    ::testing::Values(AddCase{make_date(2024, 1, 31), "1M", NO_ADJ, make_date(2024, 3, 2)},
                      AddCase{make_date(2024, 1, 31), "1M", FOLLOWING, make_date(2024, 3, 4)},
                      AddCase{make_date(2023, 1, 31), "1M", NO_ADJ, make_date(2023, 3, 3)},
                      AddCase{make_date(2024, 2, 29), "1Y", NO_ADJ, make_date(2025, 3, 1)},
                      AddCase{make_date(2024, 3, 31), "-1M", NO_ADJ, make_date(2024, 3, 2)},
                      AddCase{make_date(2024, 1, 15), "-13M", NO_ADJ, make_date(2022, 12, 15)},
                      AddCase{make_date(2024, 1, 15), "-12M", NO_ADJ, make_date(2023, 1, 15)},
                      AddCase{make_date(2024, 3, 15), "2W", FOLLOWING, make_date(2024, 3, 29)},
                      AddCase{make_date(2024, 3, 15), "-20D", FOLLOWING, make_date(2024, 2, 26)},
                      AddCase{make_date(2024, 11, 30), "14M", NO_ADJ, make_date(2026, 1, 30)}));

TEST(AddTenor, PartsApplyYearsThenMonthsThenDays) {
    // 2023-01-31 + 1Y + 1M: 2024-02-31 is 2024-03-02; then + 1D.
    const Tenor combined = Tenor("1Y") + Tenor("1M") + Tenor("1D");
    // The order shows in the result: adding the day first would give 1 February 2023, and then 1
    // March 2024.
    EXPECT_EQ(add_tenor(make_date(2023, 1, 31), combined, Calendar::HolidayCalendar(), NO_ADJ), make_date(2024, 3, 3));
}

TEST(AddTenor, LeavingTheRepresentableYearsIsAnError) {
    const Calendar::HolidayCalendar cal;
    // std::chrono::year ends at 32767, and 2024 + 40000 is beyond it. The week count fails as
    // well, since seven times 2147483647 days is far outside the range.
    EXPECT_THROW(add_tenor(make_date(2024, 1, 1), Tenor("40000Y"), cal, NO_ADJ), std::overflow_error);
    EXPECT_THROW(add_tenor(make_date(2024, 1, 1), Tenor("-2147483648M"), cal, NO_ADJ), std::overflow_error);
    EXPECT_THROW(add_tenor(make_date(2024, 1, 1), Tenor("2147483647W"), cal, NO_ADJ), std::overflow_error);
    // Far but representable: no error here; only Python refuses years past 9999.
    EXPECT_EQ(add_tenor(make_date(2024, 1, 1), Tenor("8000Y"), cal, NO_ADJ), make_date(10024, 1, 1));
}
