// Accrual schedules of coupon-bearing instruments.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "date/calendar.h"
#include "date/civil.h"
#include "date/tenor.h"
#include "protos/dates_enums.h"

// Rows of (accrual start, accrual end, days, year fraction, payment date).
using SimpleSchedule = std::vector<std::tuple<Dates::Date, Dates::Date, std::int32_t, double, Dates::Date>>;

namespace Schedules {

// Regular periods of `frequency` from `start_date`, each key date measured from
// `start_date` (start + k * frequency, unadjusted), then at most one short
// period closing at `end_date`. Accrual dates stay unadjusted; payment dates are
// adjusted by `bdc` under `cal`. Year fractions are rounded to single precision.
// An `end_date` on or before `start_date` gives no rows; when the first key
// date already passes `end_date` the only row is the short period from
// `start_date`. Throws std::invalid_argument for a frequency that does not move
// a key date forward.
SimpleSchedule simple_schedule(const Dates::Date& start_date, const Dates::Date& end_date, const Tenor& frequency,
                               const dates::enums::BusinessDayConvention& bdc,
                               const dates::enums::DayCountMethod& dcm, const Calendar::HolidayCalendar& cal);

}  // namespace Schedules
