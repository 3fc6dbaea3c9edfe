// Holiday calendars and business-day adjustment.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "date/civil.h"
#include "protos/dates_enums.h"

namespace Calendar {

using Dates::Date;

class HolidayCalendar {
public:
    // Saturday and Sunday off, no holidays.
    HolidayCalendar();
    // Throws std::invalid_argument when every day of the week is a weekend day:
    // such a calendar has no business day to adjust to.
    HolidayCalendar(std::string name, std::vector<Date> holidays,
                    std::vector<std::chrono::weekday> week_ends);

    // Answers from a bit per day, without searching the holidays.
    bool is_bday(const Date& date) const;

    // As given, in the order given.
    const std::vector<Date>& holidays() const { return _holidays; }
    const std::vector<std::chrono::weekday>& week_ends() const { return _week_ends; }

    std::string name;

private:
    std::vector<Date> _holidays;
    std::vector<std::chrono::weekday> _week_ends;
    // Bit (c_encoding) set for each weekend day.
    std::uint8_t _weekend_mask = 0;
    // Bit d set when the day _first_holiday + d is a holiday.
    std::int64_t _first_holiday = 0;
    std::vector<bool> _holiday_bits;
};

Date following(const Date& date, const HolidayCalendar& cal);
Date preceeding(const Date& date, const HolidayCalendar& cal);
Date modified_following(const Date& date, const HolidayCalendar& cal);

// The business day `count` business days after `date` (before it when
// negative), as settlement counts its days: a count of 0 is `date` itself when
// a business day, else the next one.
Date add_business_days(const Date& date, std::int32_t count, const HolidayCalendar& cal);

// Moves a non-business day by the convention; a business day is returned as is.
// Throws std::invalid_argument for a convention it does not support.
Date apply_bdc(const Date& date, const HolidayCalendar& cal,
               const dates::enums::BusinessDayConvention& bdc);

}  // namespace Calendar
