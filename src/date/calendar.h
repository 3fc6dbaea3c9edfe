// Holiday calendars and business-day adjustment.
#pragma once

#include <chrono>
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

    bool is_bday(const Date& date) const;

    std::string name;
    std::vector<Date> holidays;
    std::vector<std::chrono::weekday> week_ends;
};

Date following(const Date& date, const HolidayCalendar& cal);
Date preceeding(const Date& date, const HolidayCalendar& cal);
Date modified_following(const Date& date, const HolidayCalendar& cal);

// Moves a non-business day by the convention; a business day is returned as is.
// Throws std::invalid_argument for a convention it does not support.
Date apply_bdc(const Date& date, const HolidayCalendar& cal,
               const dates::enums::BusinessDayConvention& bdc);

}  // namespace Calendar
