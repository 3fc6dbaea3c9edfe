/*
 * Tests whether a day is a business day and moves dates onto business days. The constructor turns
 * the weekend days and holidays into a weekday mask and a bitmap, and is_bday reads just these
 * two. The directional functions walk day by day through step_to_bday, which asks is_bday at each
 * stop, and apply_bdc picks one of them by convention.
 */
#include "date/calendar.h"

#include <algorithm>
#include <stdexcept>

#include "core/enums.h"

namespace Calendar {

using std::chrono::Saturday;
using std::chrono::Sunday;

HolidayCalendar::HolidayCalendar() : HolidayCalendar("NO_HOL", {}, {Saturday, Sunday}) {}

HolidayCalendar::HolidayCalendar(std::string name, std::vector<Date> holidays,
                                 std::vector<std::chrono::weekday> week_ends)
    : name(std::move(name)), _holidays(std::move(holidays)), _week_ends(std::move(week_ends)) {
    // Bit 0 is Sunday and bit 6 Saturday, so the usual weekend gives 0x41; a weekday listed twice
    // changes nothing.
    for (const auto& day : _week_ends) {
        _weekend_mask |= static_cast<std::uint8_t>(1u << day.c_encoding());
    }
    if (_weekend_mask == 0x7f) {
        throw std::invalid_argument("A holiday calendar needs at least one business day in the week");
    }
    // Without holidays there is no first or last to dereference, and the empty bitmap makes
    // is_bday find no holiday.
    if (_holidays.empty()) {
        return;
    }
    const auto [first, last] = std::minmax_element(_holidays.begin(), _holidays.end());
    _first_holiday = Dates::serial_day(*first);
    // Sized by the span, not the number of holidays: 1 January and 25 December 2023 alone take 359
    // bits.
    _holiday_bits.assign(static_cast<std::size_t>(Dates::serial_day(*last) - _first_holiday + 1), false);
    for (const auto& holiday : _holidays) {
        _holiday_bits[static_cast<std::size_t>(Dates::serial_day(holiday) - _first_holiday)] = true;
    }
}

bool HolidayCalendar::is_bday(const Date& date) const {
    const std::int64_t serial = Dates::serial_day(date);
    const std::chrono::weekday day{std::chrono::sys_days{date}};
    if ((_weekend_mask >> day.c_encoding()) & 1u) {
        return false;
    }
    const std::int64_t offset = serial - _first_holiday;
    // Days outside the span are not holidays; the sign is tested before the cast, which would turn
    // a negative offset into a huge index.
    return offset < 0 || offset >= static_cast<std::int64_t>(_holiday_bits.size()) ||
           !_holiday_bits[static_cast<std::size_t>(offset)];
}

namespace {

// Steps one day at a time until a business day. If some day of the week is a
// business day, it recurs holidays.size() + 1 times within 7 * (holidays + 1)
// days and at most holidays.size() of those can be holidays, so the search is
// bounded; passing the bound proves the calendar has no business day at all.
Date step_to_bday(const Date& date, const HolidayCalendar& cal, int step) {
    const std::size_t limit = 7 * (cal.holidays().size() + 1);
    std::int64_t serial = Dates::serial_day(date);
    Date current = date;
    for (std::size_t steps = 0; !cal.is_bday(current); ++steps) {
        if (steps == limit) {
            throw std::invalid_argument("Holiday calendar " + cal.name + " has no business day");
        }
        serial += step;
        current = Dates::from_serial_day(serial);
    }
    return current;
}

}  // namespace

Date following(const Date& date, const HolidayCalendar& cal) {
    return step_to_bday(date, cal, +1);
}

Date preceeding(const Date& date, const HolidayCalendar& cal) {
    return step_to_bday(date, cal, -1);
}

Date modified_following(const Date& date, const HolidayCalendar& cal) {
    const Date next = following(date, cal);
    // Without holidays, Saturday 30 September 2023 rolls to Monday 2 October, a new month, so the
    // result is Friday 29 September.
    return next.month() == date.month() ? next : preceeding(date, cal);
}

Date add_business_days(const Date& date, std::int32_t count, const HolidayCalendar& cal) {
    if (count == 0) {
        return following(date, cal);
    }
    const int step = count > 0 ? 1 : -1;
    Date current = date;
    for (std::int32_t left = count; left != 0; left -= step) {
        // Moves off the current day first, since step_to_bday returns a business day unchanged.
        // From a Saturday, counts 0 and 1 both give Monday when only weekends are off.
        current = step_to_bday(Dates::from_serial_day(Dates::serial_day(current) + step), cal, step);
    }
    return current;
}

Date apply_bdc(const Date& date, const HolidayCalendar& cal,
               const dates::enums::BusinessDayConvention& bdc) {
    // Every schedule moves its key dates without adjustment: no need to look at the calendar.
    if (bdc == dates::enums::NO_ADJ || cal.is_bday(date)) {
        return date;
    }
    // Reached only for a non-business day, so an unsupported convention goes unreported on a
    // business day.
    switch (bdc) {
        case dates::enums::FOLLOWING:
            return following(date, cal);
        case dates::enums::PRECEEDING:
            return preceeding(date, cal);
        case dates::enums::MODIFIED_FOLLOWING:
            return modified_following(date, cal);
        default:
            throw std::invalid_argument("Unsupported Business Day Convention: " +
                                        Enums::enumToString(bdc));
    }
}

}  // namespace Calendar
