/*
 * Keeps the state valuations are made against and finds calendars by name. Both get_calendar and
 * get_calendars end in calendar(), so a missing name fails alike in each.
 */
#include "core/context.h"

EvaluationContext::EvaluationContext() : market_date(Dates::make_date(1970, 1, 1)) {}

EvaluationContext::EvaluationContext(const Dates::Date& market_date, const CalendarMap& calendars,
                                     const Configs::CalibrationConfig& calibration_config,
                                     const Configs::BondRefDataConfig& bonds_refdata)
    : market_date(market_date),
      calendars(calendars),
      bonds_refdata(bonds_refdata),
      calibration_config(calibration_config) {}

Calendar::HolidayCalendar EvaluationContext::get_calendar(const std::string& name) const { return calendar(name); }

// The reference points into the map, so it lasts only while the context and that entry do.
const Calendar::HolidayCalendar& EvaluationContext::calendar(const std::string& name) const {
    const auto found = calendars.find(name);
    if (found == calendars.end()) {
        // Joining the literal to name makes this a std::string, which a handler for std::exception
        // does not catch.
        throw "Could not find calendar " + name + " in calendar map";
    }
    return found->second;
}

std::vector<Calendar::HolidayCalendar> EvaluationContext::get_calendars(const std::vector<std::string>& names) const {
    std::vector<Calendar::HolidayCalendar> result;
    result.reserve(names.size());
    for (const auto& name : names) {
        result.push_back(get_calendar(name));
    }
    return result;
}

// An existing name is assigned in place, so a reference obtained earlier from calendar() then
// shows the new calendar.
void EvaluationContext::set_calendars(const CalendarMap& entries) {
    for (const auto& [name, calendar] : entries) {
        calendars[name] = calendar;
    }
}

void EvaluationContext::set_calibration_config(const Configs::CalibrationConfig& config) {
    calibration_config = config;
}

void EvaluationContext::set_bonds_refdata(const Configs::BondRefDataConfig& refdata) {
    bonds_refdata = refdata;
}
