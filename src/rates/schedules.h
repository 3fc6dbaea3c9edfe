// Accrual schedules of coupon-bearing instruments.
#pragma once

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "date/calendar.h"
#include "date/civil.h"
#include "date/tenor.h"
#include "protos/dates_enums.h"
#include "rates/coupon_grid.h"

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

// The year fraction of an accrual period, from its start to its end.
using AccrualFraction = std::function<double(const Dates::Date&, const Dates::Date&)>;

// Periods between the grid's regular dates from `start_date` to `end_date`: the
// first from `start_date` to the next regular date (an odd first period when
// `start_date` is not one), the last ending at `end_date` (an odd last period
// when `end_date` is not one). Accrual dates stay unadjusted; payment dates are
// adjusted by `bdc` under `cal`; year fractions are `accrual_fraction`'s. An
// `end_date` on or before `start_date` gives no rows. Throws
// std::invalid_argument for a frequency that does not move dates forward.
SimpleSchedule coupon_schedule(const CouponGrid& grid, const Dates::Date& start_date, const Dates::Date& end_date,
                               const dates::enums::BusinessDayConvention& bdc, const Calendar::HolidayCalendar& cal,
                               const AccrualFraction& accrual_fraction);

}  // namespace Schedules
