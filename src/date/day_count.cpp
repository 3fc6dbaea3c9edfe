#include "date/day_count.h"

#include <stdexcept>

#include "core/enums.h"

namespace Calendar {

using Dates::Date;
using Dates::days_between;
using Dates::is_leap_year;
using Dates::make_date;

namespace {

double days_in_year(int year) {
    return is_leap_year(year) ? 366.0 : 365.0;
}

// A stub of zero days still counts as one day.
double stub(const Date& from, const Date& to, int year) {
    const int days = days_between(from, to);
    return (days == 0 ? 1 : days) / days_in_year(year);
}

// Each calendar year is measured against its own length, from each date
// towards its own year boundary; a full year in between counts 31 Dec - 1 Jan.
double act_365(const Date& d1, const Date& d2) {
    const int y1 = static_cast<int>(d1.year());
    const int y2 = static_cast<int>(d2.year());
    if (y1 == y2) {
        return days_between(d1, d2) / days_in_year(y2);
    }
    double result = stub(d1, make_date(y1, 12, 31), y1) + stub(make_date(y2, 1, 1), d2, y2);
    for (int year = y1 + 1; year < y2; ++year) {
        result += days_between(make_date(year, 1, 1), make_date(year, 12, 31)) / days_in_year(year);
    }
    return result;
}

// Actual days less the leap days (29 February) the period is taken to contain.
double ex_leap_365(const Date& d1, const Date& d2) {
    const int y1 = static_cast<int>(d1.year());
    const int y2 = static_cast<int>(d2.year());
    int leap_days = 0;
    if (is_leap_year(y1) && d1 <= make_date(y1, 2, 29)) {
        ++leap_days;
    }
    if (y1 != y2) {
        if (is_leap_year(y2) && d2 >= make_date(y2, 2, 29)) {
            ++leap_days;
        }
        for (int year = y1 + 1; year < y2; ++year) {
            leap_days += is_leap_year(year) ? 1 : 0;
        }
    }
    return (days_between(d1, d2) - leap_days) / 365.0;
}

}  // namespace

double year_frac(Date d1, Date d2, dates::enums::DayCountMethod dcm) {
    switch (dcm) {
        case dates::enums::ACT_360:
            return days_between(d1, d2) / 360.0;
        case dates::enums::ACT_365:
            return act_365(d1, d2);
        case dates::enums::ACT_365F:
            return days_between(d1, d2) / 365.0;
        case dates::enums::EX_LEAP_365:
            return ex_leap_365(d1, d2);
        default:
            throw std::invalid_argument("Unsupported Day Count Method: " + Enums::enumToString(dcm));
    }
}

}  // namespace Calendar
