// Periods such as 3M or -1D, their arithmetic and moving a date by one.
#pragma once

#include <cstdint>
#include <string>

#include "date/calendar.h"

class Tenor {
public:
    // Parses "<signed integer><Y|M|W|D>" (unit letter in either case).
    // Throws std::invalid_argument for other text and std::out_of_range ("stoi")
    // for a number outside 32 bits.
    explicit Tenor(const std::string& text);

    // The result keeps this tenor's text. Throws std::overflow_error when a
    // count leaves 32 bits.
    Tenor operator+(const Tenor& other) const;
    Tenor operator-(const Tenor& other) const;
    Tenor operator*(std::int32_t factor) const;
    // Compares approximate day totals: a month is 30 days, a year 365.
    bool operator<(const Tenor& other) const;

    std::string value;
    std::int32_t days = 0;
    std::int32_t weeks = 0;
    std::int32_t months = 0;
    std::int32_t years = 0;
};

// Moves the date by years, then months (day kept, impossible days rolling into
// the next month), then days and weeks, and adjusts the result by `bdc`.
Dates::Date add_tenor(const Dates::Date& date, const Tenor& tenor, const Calendar::HolidayCalendar& cal,
                      const dates::enums::BusinessDayConvention& bdc);
