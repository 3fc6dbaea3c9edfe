/*
 * Checks how business days are recognised, how a date that falls on a closed day is moved, and how
 * business days are counted forward and backward. Expected dates are written out by hand, except
 * in one sweep that recomputes the weekend-or-holiday rule for each day and compares it with the
 * calendar. Tests build their own calendars and share no state, so they can run in any order. The
 * two tables of cases feed parameterised tests, where one row is one test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "date/calendar.h"

using namespace dates::enums;
using Calendar::HolidayCalendar;
using Dates::make_date;

// One row of the adjustment table: the date to adjust, the convention to apply and the date that
// must come back.
struct BdcCase {
    Dates::Date date;
    BusinessDayConvention bdc;
    Dates::Date expected;
};

class ApplyBdc : public ::testing::TestWithParam<BdcCase> {};

TEST_P(ApplyBdc, DefaultCalendar) {
    const auto& c = GetParam();
    EXPECT_EQ(Calendar::apply_bdc(c.date, HolidayCalendar(), c.bdc), c.expected);
}

// Saturday 2024-08-31 shows the split between conventions: FOLLOWING gives Monday 2 September, but
// MODIFIED_FOLLOWING may not leave August and goes back to Friday the 30th. The same happens
// across a year end from 2023-12-30. There, FOLLOWING may land on 1 January because the default
// calendar has no holidays.
INSTANTIATE_TEST_SUITE_P(
    Conventions, ApplyBdc,
    ::testing::Values(
        // A business day is returned whatever the convention, even an unsupported one.
        BdcCase{make_date(2024, 3, 15), FOLLOWING, make_date(2024, 3, 15)},
        BdcCase{make_date(2024, 3, 13), END_OF_MONTH, make_date(2024, 3, 13)},
        BdcCase{make_date(2024, 3, 16), NO_ADJ, make_date(2024, 3, 16)},
        BdcCase{make_date(2024, 3, 16), FOLLOWING, make_date(2024, 3, 18)},
        BdcCase{make_date(2024, 3, 16), MODIFIED_FOLLOWING, make_date(2024, 3, 18)},
        BdcCase{make_date(2024, 3, 16), PRECEEDING, make_date(2024, 3, 15)},
        BdcCase{make_date(2024, 8, 31), FOLLOWING, make_date(2024, 9, 2)},
        BdcCase{make_date(2024, 8, 31), MODIFIED_FOLLOWING, make_date(2024, 8, 30)},
        BdcCase{make_date(2024, 6, 30), MODIFIED_FOLLOWING, make_date(2024, 6, 28)},
        BdcCase{make_date(2023, 12, 30), FOLLOWING, make_date(2024, 1, 1)},
        BdcCase{make_date(2023, 12, 30), MODIFIED_FOLLOWING, make_date(2023, 12, 29)}));

TEST(ApplyBdc, UnsupportedConventionOnANonBusinessDay) {
    try {
        // The date has to be a non-business day, here a Saturday, because a business day is
        // returned before the convention matters and nothing would be thrown.
        Calendar::apply_bdc(make_date(2024, 3, 16), HolidayCalendar(), END_OF_MONTH_ADJ);
        // FAIL records the failure and returns from the test, so the handler below does not hide a
        // call that failed to throw.
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& e) {
        // The text ends in the numeric value of the enumerator, so renumbering the conventions
        // breaks this check.
        EXPECT_STREQ(e.what(), "Unsupported Business Day Convention: 5");
    }
}

TEST(HolidayCalendar, DefaultAndHolidays) {
    const HolidayCalendar standard;
    EXPECT_EQ(standard.name, "NO_HOL");
    EXPECT_TRUE(standard.holidays().empty());
    // ASSERT rather than EXPECT, so that a list of the wrong size ends the test before it is
    // indexed.
    ASSERT_EQ(standard.week_ends().size(), 2u);
    EXPECT_EQ(standard.week_ends()[0], std::chrono::Saturday);
    EXPECT_EQ(standard.week_ends()[1], std::chrono::Sunday);

    const HolidayCalendar with_holiday("HOL", {make_date(2024, 3, 18)}, {std::chrono::Saturday, std::chrono::Sunday});
    EXPECT_FALSE(with_holiday.is_bday(make_date(2024, 3, 18)));
    // Saturday the 16th and Sunday are skipped, then the Monday holiday, which leaves Tuesday the
    // 19th.
    EXPECT_EQ(Calendar::apply_bdc(make_date(2024, 3, 16), with_holiday, FOLLOWING), make_date(2024, 3, 19));
    EXPECT_EQ(Calendar::apply_bdc(make_date(2024, 3, 18), with_holiday, PRECEEDING), make_date(2024, 3, 15));
}

// Holidays in any order, repeated, and days on either side of the first and last of them.
TEST(HolidayCalendar, BusinessDaysAreTheDaysNeitherWeekendNorHoliday) {
    using namespace std::chrono;
    // 1 January appears twice, and 28 December 2024 is a Saturday, so it is both a holiday and a
    // weekend day under this calendar.
    const std::vector<Dates::Date> holidays{make_date(2024, 12, 25), make_date(2024, 1, 1), make_date(2024, 7, 4),
                                            make_date(2024, 1, 1), make_date(2024, 12, 28)};
    const HolidayCalendar cal("HOL", holidays, {Friday, Saturday});
    // The accessor must give the list back as it was passed, unsorted and with its duplicate,
    // whatever form the lookup uses.
    EXPECT_EQ(cal.holidays(), holidays);
    // The sweep starts before the first holiday and ends after the last, so lookups outside the
    // holiday range are covered too.
    for (sys_days day = sys_days{make_date(2023, 12, 20)}; day <= sys_days{make_date(2025, 1, 10)}; day += days{1}) {
        const Dates::Date date{day};
        const weekday week_day{day};
        const bool expected = week_day != Friday && week_day != Saturday &&
                              std::find(holidays.begin(), holidays.end(), date) == holidays.end();
        EXPECT_EQ(cal.is_bday(date), expected) << static_cast<int>(date.year()) << "-"
                                               << static_cast<unsigned>(date.month()) << "-"
                                               << static_cast<unsigned>(date.day());
    }
}

TEST(HolidayCalendar, ModifiedFollowingRestartsBackwardFromTheDate) {
    // 2024-05-31 is a Friday holiday: following leaves the month, so the backward
    // search starts again from the date itself.
    const HolidayCalendar cal("HOL", {make_date(2024, 5, 31), make_date(2024, 5, 30)},
                              {std::chrono::Saturday, std::chrono::Sunday});
    // Going back from the 31st, Thursday the 30th is also a holiday, so the result is Wednesday
    // the 29th.
    EXPECT_EQ(Calendar::apply_bdc(make_date(2024, 5, 31), cal, MODIFIED_FOLLOWING), make_date(2024, 5, 29));
}

TEST(HolidayCalendar, NoBusinessDayIsRefused) {
    using namespace std::chrono;
    const std::vector<weekday> all_week{Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday};
    // The constructor itself must throw, with or without holidays, since a search for a business
    // day in such a calendar could never end.
    EXPECT_THROW(HolidayCalendar("ALL", {}, all_week), std::invalid_argument);
    EXPECT_THROW(HolidayCalendar("ALL", {make_date(2024, 3, 20)}, all_week), std::invalid_argument);
}

TEST(HolidayCalendar, LongHolidayRunsAreStillCrossed) {
    // Only Mondays are business days and four Mondays in a row are holidays.
    using namespace std::chrono;
    const HolidayCalendar cal("MON", {make_date(2024, 3, 4), make_date(2024, 3, 11), make_date(2024, 3, 18),
                                      make_date(2024, 3, 25)},
                              {Sunday, Tuesday, Wednesday, Thursday, Friday, Saturday});
    // The search crosses 30 days, past the Mondays 4, 11, 18 and 25 March; the backward one below
    // crosses 34. A limit of a week or two on the search would fail here.
    EXPECT_EQ(Calendar::following(make_date(2024, 3, 2), cal), make_date(2024, 4, 1));
    EXPECT_EQ(Calendar::preceeding(make_date(2024, 3, 31), cal), make_date(2024, 2, 26));
}

struct BusinessDaysCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    Dates::Date date;
    // Signed: a negative count moves backward.
    std::int32_t count;
    Dates::Date expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it, failures would show the raw bytes of the case.
void PrintTo(const BusinessDaysCase& c, std::ostream* os) {
    *os << c.name;
}

class AddBusinessDays : public ::testing::TestWithParam<BusinessDaysCase> {};

// Friday 2024-03-29 is a holiday. Each day counted is a business day; a count of 0 moves only a day that is not one.
TEST_P(AddBusinessDays, CountsBusinessDaysOfTheCalendar) {
    const auto& c = GetParam();
    const HolidayCalendar cal("HOL", {make_date(2024, 3, 29)}, {std::chrono::Saturday, std::chrono::Sunday});
    EXPECT_EQ(Calendar::add_business_days(c.date, c.count, cal), c.expected);
}

// The starting day is never counted: from the holiday on the 29th, a count of 1 gives Monday 1
// April, the same as a count of 0. From Saturday the 30th, a count of 2 takes Monday and then
// Tuesday 2 April.
INSTANTIATE_TEST_SUITE_P(
    Counts, AddBusinessDays,
    ::testing::Values(BusinessDaysCase{"OverTheHolidayAndWeekend", make_date(2024, 3, 28), 1, make_date(2024, 4, 1)},
                      BusinessDaysCase{"TwoOverTheHoliday", make_date(2024, 3, 28), 2, make_date(2024, 4, 2)},
                      BusinessDaysCase{"PlainWeek", make_date(2024, 3, 25), 3, make_date(2024, 3, 28)},
                      BusinessDaysCase{"ZeroOnABusinessDay", make_date(2024, 3, 28), 0, make_date(2024, 3, 28)},
                      BusinessDaysCase{"ZeroOnAHoliday", make_date(2024, 3, 29), 0, make_date(2024, 4, 1)},
                      BusinessDaysCase{"FromAHoliday", make_date(2024, 3, 29), 1, make_date(2024, 4, 1)},
                      BusinessDaysCase{"FromASaturday", make_date(2024, 3, 30), 2, make_date(2024, 4, 2)},
                      BusinessDaysCase{"Backward", make_date(2024, 4, 1), -1, make_date(2024, 3, 28)},
                      BusinessDaysCase{"BackwardFromASunday", make_date(2024, 3, 31), -1, make_date(2024, 3, 28)}),
    [](const auto& info) { return std::string(info.param.name); });
