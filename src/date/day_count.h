// Year fractions between two dates under a day-count method.
#pragma once

#include "date/civil.h"
#include "protos/dates_enums.h"

namespace Calendar {

// Throws std::invalid_argument for a method it does not support (ACT_ACT among them).
double year_frac(Dates::Date d1, Dates::Date d2, dates::enums::DayCountMethod dcm);

}  // namespace Calendar
