// The market date, calendars, calibration settings and reference data that
// every valuation is made against.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/configs.h"
#include "date/calendar.h"
#include "date/civil.h"
#include "rates/refdata.h"

class EvaluationContext {
public:
    using CalendarMap = std::map<std::string, Calendar::HolidayCalendar>;

    // 1970-01-01, no calendars, default settings and empty reference data.
    EvaluationContext();
    EvaluationContext(const Dates::Date& market_date, const CalendarMap& calendars,
                      const Configs::CalibrationConfig& calibration_config,
                      const Configs::BondRefDataConfig& bonds_refdata);

    // Throws the plain string "Could not find calendar <name> in calendar map"
    // when no calendar has that (case-sensitive) name.
    Calendar::HolidayCalendar get_calendar(const std::string& name) const;
    // The same calendar without copying it; fails as get_calendar.
    const Calendar::HolidayCalendar& calendar(const std::string& name) const;
    // In the order of `names`; throws as get_calendar at the first missing name.
    std::vector<Calendar::HolidayCalendar> get_calendars(const std::vector<std::string>& names) const;
    // Replaces or adds the calendars given; the others stay.
    void set_calendars(const CalendarMap& entries);
    void set_calibration_config(const Configs::CalibrationConfig& config);
    void set_bonds_refdata(const Configs::BondRefDataConfig& refdata);

    Dates::Date market_date;
    CalendarMap calendars;
    Configs::BondRefDataConfig bonds_refdata;
    Configs::CalibrationConfig calibration_config;
};
