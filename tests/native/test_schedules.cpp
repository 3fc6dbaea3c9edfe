/*
 * Compares the rows of Schedules::simple_schedule with hand-written dates. Each ScheduleCase gives
 * a start, an end, a frequency and the expected rows; the parameterised test builds the schedule,
 * checks the number of rows, then checks each one, deriving days and year fraction from the
 * expected dates. Separate tests cover single-precision rounding, frequencies that do not advance,
 * and a failure caused by a date that never reaches the result.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "date/day_count.h"
#include "rates/schedules.h"

using namespace dates::enums;
using Dates::Date;
using Dates::make_date;

namespace {

// Days and year fraction are left out because the test works them out from start and end.
struct Row {
    Date start, end, pay;
};

struct ScheduleCase {
    // Becomes part of the test's name, so it must be unique and limited to characters GoogleTest
    // accepts there, letters and digits.
    const char* name;
    Date start, end;
    const char* frequency;
    std::vector<Row> rows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScheduleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

SimpleSchedule act_360_following(const Date& start, const Date& end, const char* frequency) {
    return Schedules::simple_schedule(start, end, Tenor(frequency), FOLLOWING, ACT_360, Calendar::HolidayCalendar());
}

}  // namespace

class SimpleScheduleRows : public ::testing::TestWithParam<ScheduleCase> {};

// Days and single-precision year fractions come from the unadjusted dates;
// only the payment date is adjusted.
TEST_P(SimpleScheduleRows, DatesDaysAndYearFractions) {
    const auto& c = GetParam();
    const auto schedule = act_360_following(c.start, c.end, c.frequency);
    // Must be an ASSERT: on a size mismatch the loop below could read past the end of c.rows.
    ASSERT_EQ(schedule.size(), c.rows.size());
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        const auto& [start, end, days, yf, pay] = schedule[i];
        const auto& want = c.rows[i];
        EXPECT_EQ(start, want.start) << "row " << i;
        EXPECT_EQ(end, want.end) << "row " << i;
        EXPECT_EQ(pay, want.pay) << "row " << i;
        EXPECT_EQ(days, Dates::days_between(want.start, want.end)) << "row " << i;
        // The round trip through float is intended: the schedule stores a single-precision value
        // widened to double, and comparing with days / 360.0 directly would fail for fractions
        // such as 182/360.
        EXPECT_EQ(yf, static_cast<double>(static_cast<float>(days / 360.0))) << "row " << i;
    }
}

// Key dates run from the start in steps of the frequency until one reaches or passes the end, and
// the end itself closes the last row. In OvershootDiscardedShortFinal the dates are 2020-07-15 and
// 2021-01-15; the second lies past 2020-12-01, so the last row runs from 15 July to 1 December. An
// end on or before the start gives no rows at all. The lambda turns each case's name into the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleScheduleRows,
    ::testing::Values(
        ScheduleCase{"EvenYear",
                     make_date(2020, 1, 15),
                     make_date(2021, 1, 15),
                     "6M",
                     {{make_date(2020, 1, 15), make_date(2020, 7, 15), make_date(2020, 7, 15)},
                      {make_date(2020, 7, 15), make_date(2021, 1, 15), make_date(2021, 1, 15)}}},
        ScheduleCase{"OvershootDiscardedShortFinal",
                     make_date(2020, 1, 15),
                     make_date(2020, 12, 1),
                     "6M",
                     {{make_date(2020, 1, 15), make_date(2020, 7, 15), make_date(2020, 7, 15)},
                      {make_date(2020, 7, 15), make_date(2020, 12, 1), make_date(2020, 12, 1)}}},
        // Key date Saturday 2020-08-15 is paid on Monday; the next period still starts on the Saturday.
        ScheduleCase{"SaturdayKeyDateAndSaturdayEnd",
                     make_date(2020, 2, 15),
                     make_date(2021, 5, 15),
                     "6M",
                     {{make_date(2020, 2, 15), make_date(2020, 8, 15), make_date(2020, 8, 17)},
                      {make_date(2020, 8, 15), make_date(2021, 2, 15), make_date(2021, 2, 15)},
                      {make_date(2021, 2, 15), make_date(2021, 5, 15), make_date(2021, 5, 17)}}},
        // Each key date is start + k months: 31 February rolls to 2 March, yet
        // the next key date is 31 March again.
        ScheduleCase{"MonthEndStartMeasuredFromTheStart",
                     make_date(2024, 1, 31),
                     make_date(2024, 5, 31),
                     "1M",
                     {{make_date(2024, 1, 31), make_date(2024, 3, 2), make_date(2024, 3, 4)},
                      {make_date(2024, 3, 2), make_date(2024, 3, 31), make_date(2024, 4, 1)},
                      {make_date(2024, 3, 31), make_date(2024, 5, 1), make_date(2024, 5, 1)},
                      {make_date(2024, 5, 1), make_date(2024, 5, 31), make_date(2024, 5, 31)}}},
        // The start is the last key date not past the end.
        ScheduleCase{"FirstKeyDatePastTheEnd",
                     make_date(2020, 1, 15),
                     make_date(2020, 3, 1),
                     "6M",
                     {{make_date(2020, 1, 15), make_date(2020, 3, 1), make_date(2020, 3, 2)}}},
        ScheduleCase{"EndEqualsStart", make_date(2020, 1, 15), make_date(2020, 1, 15), "6M", {}},
        ScheduleCase{"EndBeforeStart", make_date(2020, 1, 15), make_date(2019, 1, 15), "6M", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimpleSchedule, YearFractionIsRoundedToSinglePrecision) {
    const auto schedule = act_360_following(make_date(2020, 1, 15), make_date(2021, 1, 15), "6M");
    // The first period has 182 days; 182/360 is 0.50555... and this is the nearest float, written
    // out as a double.
    EXPECT_EQ(std::get<3>(schedule.front()), 0.5055555701255798);
}

TEST(SimpleSchedule, FrequencyThatDoesNotMoveForwardIsRefused) {
    // With a zero or negative step the key dates would never pass the end, so the schedule could
    // not be completed.
    for (const char* frequency : {"0M", "-6M", "0D"}) {
        EXPECT_THROW(act_360_following(make_date(2020, 1, 15), make_date(2021, 1, 15), frequency),
                     std::invalid_argument)
            << frequency;
    }
}

// The discarded key date past the end still has its payment date adjusted:
// Saturday 2021-01-16 under an unsupported convention fails.
TEST(SimpleSchedule, DiscardedKeyDateCanFail) {
    // The key date 2020-07-16 and the end, 2020-12-01, are both weekdays, which leaves the
    // discarded Saturday as the only date that needs adjusting.
    EXPECT_THROW(Schedules::simple_schedule(make_date(2020, 1, 16), make_date(2020, 12, 1), Tenor("6M"), END_OF_MONTH,
                                            ACT_360, Calendar::HolidayCalendar()),
                 std::invalid_argument);
}
