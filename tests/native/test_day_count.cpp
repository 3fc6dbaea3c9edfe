/*
 * Checks year_frac under its day count methods in two ways: a table of date pairs holds one
 * expected fraction per method, and separate tests write the awkward cases as quotients of whole
 * days. The parameterised suite is registered as Table/YearFrac, so the plain TEST cases can reuse
 * the name YearFrac without clashing with its fixture. The last test covers methods that year_frac
 * refuses.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "date/day_count.h"

using namespace dates::enums;
using Calendar::year_frac;
using Dates::make_date;

struct YearFracCase {
    Dates::Date d1, d2;
    double act_360, act_365, act_365f, ex_leap_365;
};

class YearFrac : public ::testing::TestWithParam<YearFracCase> {};

TEST_P(YearFrac, WorkedValues) {
    const auto& c = GetParam();
    // Table entries are rounded to ten decimals, which alone can put them 5e-11 off, so the
    // tolerance must stay above that.
    EXPECT_NEAR(year_frac(c.d1, c.d2, ACT_360), c.act_360, 1e-10);
    EXPECT_NEAR(year_frac(c.d1, c.d2, ACT_365), c.act_365, 1e-10);
    EXPECT_NEAR(year_frac(c.d1, c.d2, ACT_365F), c.act_365f, 1e-10);
    EXPECT_NEAR(year_frac(c.d1, c.d2, EX_LEAP_365), c.ex_leap_365, 1e-10);
}

// ACT_365 splits a period by calendar year. From 2019-07-01 to 2021-07-01 it adds 183/365 for
// 2019, 365/366 for 2020 and 181/365 for 2021, giving 1.9945280335, whereas ACT_365F divides all
// 731 days by 365.
INSTANTIATE_TEST_SUITE_P(
    Table, YearFrac,
    ::testing::Values(
        YearFracCase{make_date(2023, 1, 15), make_date(2023, 7, 15), 0.5027777778, 0.4958904110, 0.4958904110, 0.4958904110},
        YearFracCase{make_date(2024, 1, 15), make_date(2024, 7, 15), 0.5055555556, 0.4972677596, 0.4986301370, 0.4958904110},
        YearFracCase{make_date(2020, 1, 1), make_date(2021, 1, 1), 1.0166666667, 1.0000074856, 1.0027397260, 1.0000000000},
        YearFracCase{make_date(2019, 7, 1), make_date(2021, 7, 1), 2.0305555556, 1.9945280335, 2.0027397260, 2.0000000000},
        YearFracCase{make_date(2023, 12, 31), make_date(2024, 6, 30), 0.5055555556, 0.4972752452, 0.4986301370, 0.4958904110},
        YearFracCase{make_date(2024, 1, 1), make_date(2024, 1, 15), 0.0388888889, 0.0382513661, 0.0383561644, 0.0356164384}));

TEST(YearFrac, Act365Stubs) {
    // A zero-day stub counts as one day; reversed years still measure each date
    // towards its own year boundary and add no intermediate year.
    EXPECT_DOUBLE_EQ(year_frac(make_date(2023, 12, 30), make_date(2024, 1, 1), ACT_365), 1 / 365.0 + 1 / 366.0);
    EXPECT_DOUBLE_EQ(year_frac(make_date(2023, 12, 31), make_date(2024, 6, 30), ACT_365), 1 / 365.0 + 181 / 366.0);
    // 1 June to 31 December 2021 is 213 days, and 1 January to 1 June 2020 is 152.
    EXPECT_DOUBLE_EQ(year_frac(make_date(2021, 6, 1), make_date(2020, 6, 1), ACT_365), 213 / 365.0 + 152 / 366.0);
    EXPECT_DOUBLE_EQ(year_frac(make_date(2024, 3, 1), make_date(2024, 3, 1), ACT_365), 0.0);
}

TEST(YearFrac, ExLeapDays) {
    EXPECT_DOUBLE_EQ(year_frac(make_date(2024, 2, 29), make_date(2024, 2, 29), EX_LEAP_365), -1 / 365.0);
    EXPECT_DOUBLE_EQ(year_frac(make_date(2024, 1, 1), make_date(2024, 1, 15), EX_LEAP_365), 13 / 365.0);
    // 29 February 2000 lies before the start, so of 1461 days only the leap day of 2004 comes off,
    // and 1460 / 365 is 4.
    EXPECT_DOUBLE_EQ(year_frac(make_date(2000, 3, 1), make_date(2004, 3, 1), EX_LEAP_365), 4.0);
    // 2100 is no leap year: 25 leap days in 2000..2096 minus none at either end.
    const int days = Dates::days_between(make_date(1999, 3, 1), make_date(2100, 3, 1));
    EXPECT_DOUBLE_EQ(year_frac(make_date(1999, 3, 1), make_date(2100, 3, 1), EX_LEAP_365), (days - 25) / 365.0);
}

TEST(YearFrac, ReversedDatesAreNegativeForPlainMethods) {
    // ACT_365 changes sign here because both dates lie in 2024; across years a reversed pair gives
    // a positive sum, as in Act365Stubs.
    for (auto dcm : {ACT_360, ACT_365F, ACT_365}) {
        EXPECT_DOUBLE_EQ(year_frac(make_date(2024, 7, 15), make_date(2024, 1, 15), dcm),
                         -year_frac(make_date(2024, 1, 15), make_date(2024, 7, 15), dcm));
    }
}

TEST(YearFrac, UnsupportedMethods) {
    // The message carries the method's number, so even a value outside the enum can be identified.
    for (auto [dcm, text] : {std::pair{ACT_ACT, "Unsupported Day Count Method: 0"},
                             std::pair{static_cast<DayCountMethod>(-1), "Unsupported Day Count Method: -1"}}) {
        try {
            year_frac(make_date(2024, 1, 1), make_date(2024, 2, 1), dcm);
            FAIL() << "expected std::invalid_argument";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}
