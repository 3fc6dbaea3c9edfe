/*
 * Turns serial days and month counts back into civil dates, throwing one common error when the
 * result leaves min_year to max_year. The limits are tested on 64-bit values before conversion,
 * because a chrono year does not report a number it cannot hold.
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
    if (serial < first_serial || serial > last_serial) {
        throw_out_of_years();
    }
    return Date{std::chrono::sys_days{std::chrono::days{serial}}};
}

std::chrono::year_month add_months(const std::chrono::year_month& year_month, std::int64_t months) {
    // Floor division, so that negative counts cross year ends.
    const std::int64_t month_index =
        std::int64_t{static_cast<int>(year_month.year())} * 12 + (static_cast<unsigned>(year_month.month()) - 1) +
        months;
    std::int64_t year = month_index / 12;
    std::int64_t month0 = month_index % 12;
    // Division truncates towards zero, so an index before year 0 needs correcting: -1 gives year
    // 0, remainder -1, and becomes December of year -1.
    if (month0 < 0) {
        month0 += 12;
        --year;
    }
    if (year < min_year || year > max_year) {
        throw_out_of_years();
    }
    return std::chrono::year{static_cast<int>(year)} / std::chrono::month{static_cast<unsigned>(month0 + 1)};
}

}  // namespace Dates
