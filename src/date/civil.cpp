/*
 * Turns serial days back into civil dates, refusing those outside the supported years.
 */
#include "date/civil.h"

#include <stdexcept>

namespace Dates {

namespace {
constexpr std::int64_t first_serial = serial_day(make_date(min_year, 1, 1));
constexpr std::int64_t last_serial = serial_day(make_date(max_year, 12, 31));
}  // namespace

void throw_out_of_years() {
    throw std::overflow_error("Date arithmetic leaves the representable years");
}

Date from_serial_day(std::int64_t serial) {
    // Tested before converting, because std::chrono::year cannot hold a year beyond these bounds.
    if (serial < first_serial || serial > last_serial) {
        throw_out_of_years();
    }
    return Date{std::chrono::sys_days{std::chrono::days{serial}}};
}

}  // namespace Dates
