// The civil date used throughout the library and its serial-day arithmetic.
#pragma once

#include <chrono>
#include <cstdint>

namespace Dates {

using Date = std::chrono::year_month_day;

// The years a civil date can hold; arithmetic that leaves them throws.
constexpr int min_year = -32767;
constexpr int max_year = 32767;

// Days since 1970-01-01 in the proleptic Gregorian calendar. An impossible day
// such as 31 April counts on past the month end (1 May).
constexpr std::int64_t serial_day(const Date& date) {
    return std::chrono::sys_days(date).time_since_epoch().count();
}

[[noreturn]] void throw_out_of_years();

// Converts a serial day back to a civil date; throws std::overflow_error when
// the result lies outside the years a civil date can hold.
Date from_serial_day(std::int64_t serial);

// The month `months` after `year_month` (before it when negative); throws
// std::overflow_error when it lies outside the years a civil date can hold.
std::chrono::year_month add_months(const std::chrono::year_month& year_month, std::int64_t months);

// Whole days from `from` to `to` (negative when `to` is earlier).
inline std::int32_t days_between(const Date& from, const Date& to) {
    return static_cast<std::int32_t>(serial_day(to) - serial_day(from));
}

constexpr Date make_date(int year, unsigned month, unsigned day) {
    return Date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

inline bool is_leap_year(int year) {
    return std::chrono::year{year}.is_leap();
}

}  // namespace Dates
