#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rates/coupon_grid.h"
#include "rates/schedules.h"

using namespace dates::enums;
using Dates::Date;
using Dates::make_date;
using LinearInstruments::CouponDates;
using Schedules::CouponGrid;

namespace {

struct GridCase {
    const char* name;
    Date anchor;
    const char* period;
    CouponDates rule;
    // date(0), date(-1), date(-2), ... or date(0), date(1), ... for the forward rule.
    std::vector<Date> dates;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class CouponGridDates : public ::testing::TestWithParam<GridCase> {};

// Each date is measured from the anchor; index_on_or_before finds it again from the date and the day before.
TEST_P(CouponGridDates, MeasuredFromTheAnchor) {
    const auto& c = GetParam();
    const CouponGrid grid(c.anchor, Tenor(c.period), c.rule);
    const std::int64_t step = c.rule == CouponDates::backward ? -1 : 1;
    for (std::size_t k = 0; k < c.dates.size(); ++k) {
        const std::int64_t index = step * static_cast<std::int64_t>(k);
        EXPECT_EQ(grid.date(index), c.dates[k]) << "date " << index;
        EXPECT_EQ(grid.index_on_or_before(c.dates[k]), index) << "date " << index;
        const Date day_before = Dates::from_serial_day(Dates::serial_day(c.dates[k]) - 1);
        EXPECT_EQ(grid.index_on_or_before(day_before), index - 1) << "date " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CouponGridDates,
    ::testing::Values(
        // A month-end maturity keeps month-ends, 29 February in a leap year.
        GridCase{"BackwardFromMonthEnd",
                 make_date(2031, 2, 28),
                 "6M",
                 CouponDates::backward,
                 {make_date(2031, 2, 28), make_date(2030, 8, 31), make_date(2030, 2, 28), make_date(2029, 8, 31),
                  make_date(2029, 2, 28), make_date(2028, 8, 31), make_date(2028, 2, 29)}},
        GridCase{"BackwardFromMay31",
                 make_date(2030, 5, 31),
                 "6M",
                 CouponDates::backward,
                 {make_date(2030, 5, 31), make_date(2029, 11, 30), make_date(2029, 5, 31)}},
        // A day the month lacks is its last day, and the day comes back in the months that have it.
        GridCase{"BackwardClampedNotMonthEnd",
                 make_date(2030, 8, 30),
                 "6M",
                 CouponDates::backward,
                 {make_date(2030, 8, 30), make_date(2030, 2, 28), make_date(2029, 8, 30), make_date(2029, 2, 28),
                  make_date(2028, 8, 30), make_date(2028, 2, 29)}},
        GridCase{"BackwardQuarterly",
                 make_date(2027, 3, 15),
                 "3M",
                 CouponDates::backward,
                 {make_date(2027, 3, 15), make_date(2026, 12, 15), make_date(2026, 9, 15), make_date(2026, 6, 15)}},
        GridCase{"BackwardAnnual",
                 make_date(2034, 2, 15),
                 "12M",
                 CouponDates::backward,
                 {make_date(2034, 2, 15), make_date(2033, 2, 15), make_date(2032, 2, 15)}},
        // The library's own rule: 31 February rolls to 2 March, 31 March comes back.
        GridCase{"ForwardRollsImpossibleDays",
                 make_date(2024, 1, 31),
                 "1M",
                 CouponDates::forward,
                 {make_date(2024, 1, 31), make_date(2024, 3, 2), make_date(2024, 3, 31), make_date(2024, 5, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CouponGrid, PeriodThatDoesNotMoveForwardIsRefused) {
    for (const char* period : {"0M", "-6M", "0D"}) {
        for (const auto rule : {CouponDates::forward, CouponDates::backward}) {
            EXPECT_THROW(CouponGrid(make_date(2030, 5, 31), Tenor(period), rule).index_on_or_before(make_date(2025, 1, 1)),
                         std::invalid_argument)
                << period;
        }
    }
}

// Each regular period is 1 / frequency of a year shared out by its days, in the order of operations of the
// usual ICMA formula (period in years times days, over the period's days).
TEST(CouponGrid, IcmaYearFractions) {
    const CouponGrid grid(make_date(2030, 5, 31), Tenor("6M"), CouponDates::backward);
    // 2024-05-31 to 2024-11-30: 183 days; 2024-11-30 to 2025-05-31: 182 days.
    EXPECT_EQ(grid.icma_year_fraction(make_date(2024, 10, 15), make_date(2024, 11, 30)), 0.5 * 46 / 183);
    EXPECT_EQ(grid.icma_year_fraction(make_date(2024, 10, 15), make_date(2025, 1, 15)), 0.5 * 46 / 183 + 0.5 * 46 / 182);
    EXPECT_EQ(grid.icma_year_fraction(make_date(2025, 1, 15), make_date(2024, 10, 15)),
              -(0.5 * 46 / 183 + 0.5 * 46 / 182));
    EXPECT_EQ(grid.icma_year_fraction(make_date(2024, 11, 30), make_date(2025, 5, 31)), 0.5);
    EXPECT_EQ(grid.icma_year_fraction(make_date(2024, 11, 30), make_date(2029, 11, 30)), 5.0);
    EXPECT_EQ(grid.icma_year_fraction(make_date(2024, 12, 2), make_date(2024, 12, 2)), 0.0);
    EXPECT_EQ(CouponGrid(make_date(2030, 5, 31), Tenor("1M"), CouponDates::backward)
                  .icma_year_fraction(make_date(2024, 2, 10), make_date(2024, 2, 29)),
              1 / 12.0 * 19 / 29);
    for (const char* period : {"7D", "2W", "0M"}) {
        EXPECT_THROW(CouponGrid(make_date(2030, 5, 31), Tenor(period), CouponDates::backward)
                         .icma_year_fraction(make_date(2024, 1, 1), make_date(2024, 2, 1)),
                     std::invalid_argument)
            << period;
    }
}

namespace {

struct Row {
    Date start, end, pay;
};

SimpleSchedule icma_schedule(const CouponGrid& grid, const Date& start, const Date& end) {
    return Schedules::coupon_schedule(grid, start, end, FOLLOWING, Calendar::HolidayCalendar(),
                                      [&grid](const Date& from, const Date& to) {
                                          return grid.icma_year_fraction(from, to);
                                      });
}

void expect_rows(const SimpleSchedule& schedule, const std::vector<Row>& rows, const CouponGrid& grid) {
    ASSERT_EQ(schedule.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [start, end, days, yf, pay] = schedule[i];
        EXPECT_EQ(start, rows[i].start) << "row " << i;
        EXPECT_EQ(end, rows[i].end) << "row " << i;
        EXPECT_EQ(pay, rows[i].pay) << "row " << i;
        EXPECT_EQ(days, Dates::days_between(start, end)) << "row " << i;
        EXPECT_EQ(yf, grid.icma_year_fraction(start, end)) << "row " << i;
    }
}

}  // namespace

// Back from a Sunday month-end maturity, dated between two regular dates: a short first period measured against
// its notional period, payments on the next business day, accrual dates unmoved.
TEST(CouponSchedule, BackwardOddFirstPeriod) {
    const CouponGrid grid(make_date(2026, 5, 31), Tenor("6M"), CouponDates::backward);
    const auto schedule = icma_schedule(grid, make_date(2025, 10, 15), make_date(2026, 5, 31));
    expect_rows(schedule,
                {{make_date(2025, 10, 15), make_date(2025, 11, 30), make_date(2025, 12, 1)},
                 {make_date(2025, 11, 30), make_date(2026, 5, 31), make_date(2026, 6, 1)}},
                grid);
    EXPECT_EQ(std::get<3>(schedule[0]), 0.5 * 46 / 183);
    EXPECT_EQ(std::get<3>(schedule[1]), 0.5);
}

// Dated on a regular date: no odd period. An end on or before the start: no rows.
TEST(CouponSchedule, BackwardRegularAndEmpty) {
    const CouponGrid grid(make_date(2031, 2, 28), Tenor("6M"), CouponDates::backward);
    expect_rows(icma_schedule(grid, make_date(2030, 2, 28), make_date(2031, 2, 28)),
                {{make_date(2030, 2, 28), make_date(2030, 8, 31), make_date(2030, 9, 2)},
                 {make_date(2030, 8, 31), make_date(2031, 2, 28), make_date(2031, 2, 28)}},
                grid);
    EXPECT_TRUE(icma_schedule(grid, make_date(2031, 2, 28), make_date(2031, 2, 28)).empty());
}

// Over the forward grid the dates are the library's own schedule's, the short last period measured against the
// regular period it starts.
TEST(CouponSchedule, ForwardGridGivesTheLibrarysDates) {
    const CouponGrid grid(make_date(2020, 2, 15), Tenor("6M"), CouponDates::forward);
    const auto library = Schedules::simple_schedule(make_date(2020, 2, 15), make_date(2021, 5, 15), Tenor("6M"),
                                                    FOLLOWING, ACT_360, Calendar::HolidayCalendar());
    const auto schedule = icma_schedule(grid, make_date(2020, 2, 15), make_date(2021, 5, 15));
    std::vector<Row> rows;
    for (const auto& [start, end, days, yf, pay] : library) {
        rows.push_back({start, end, pay});
    }
    expect_rows(schedule, rows, grid);
    // 2021-02-15 to 2021-05-15 of the period to 2021-08-15 (181 days).
    EXPECT_EQ(std::get<3>(schedule.back()), 0.5 * 89 / 181);
}
