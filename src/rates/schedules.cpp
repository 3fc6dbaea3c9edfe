/*
 * Splits the span from a start to an end date into accrual rows, either by stepping a tenor from
 * the start or by walking the regular dates of a coupon grid. In both, each row begins where the
 * one before it ended and the last row closes exactly at the end date. Only the payment date is
 * moved by the business day convention.
 */
#include "rates/schedules.h"

#include <stdexcept>

#include "date/day_count.h"

namespace Schedules {

using Dates::Date;

namespace {

// Rows carry single-precision year fractions, widened back to double.
SimpleSchedule::value_type make_row(const Date& accrual_start, const Date& accrual_end, const Date& pay_date,
                                    const dates::enums::DayCountMethod& dcm) {
    // The rounding shifts a fraction between 0.5 and 1 by up to about 3e-8, which carries into
    // amounts computed from it.
    const auto yf = static_cast<float>(Calendar::year_frac(accrual_start, accrual_end, dcm));
    return {accrual_start, accrual_end, Dates::days_between(accrual_start, accrual_end), static_cast<double>(yf),
            pay_date};
}

}  // namespace

SimpleSchedule simple_schedule(const Date& start_date, const Date& end_date, const Tenor& frequency,
                               const dates::enums::BusinessDayConvention& bdc,
                               const dates::enums::DayCountMethod& dcm, const Calendar::HolidayCalendar& cal) {
    SimpleSchedule schedule;
    if (end_date <= start_date) {
        return schedule;
    }
    // Measuring every key date from the start keeps a short month from
    // shifting the later key dates.
    Date key_date = start_date;
    for (std::int32_t count = 1; key_date < end_date; ++count) {
        const Date next_key_date = add_tenor(start_date, frequency * count, cal, dates::enums::NO_ADJ);
        // A tenor of zero length would otherwise keep the loop running forever.
        if (next_key_date <= key_date) {
            throw std::invalid_argument("Schedule frequency " + frequency.value + " does not move dates forward");
        }
        const auto row = make_row(key_date, next_key_date, Calendar::apply_bdc(next_key_date, cal, bdc), dcm);
        // An overshooting period is dropped here, and the loop then ends. From 15 January to 15
        // May 2024 by 3M, the period to 15 April stays and the one to 15 July goes, leaving 15
        // April to 15 May for the short row.
        if (next_key_date <= end_date) {
            schedule.push_back(row);
        }
        key_date = next_key_date;
    }
    // The short final period starts at the last key date that did not pass the
    // end: the start itself when the first period already overshoots.
    const Date last_date = schedule.empty() ? start_date : std::get<1>(schedule.back());
    // Equal dates mean the last regular period ended on the end date, and a further row would span
    // zero days.
    if (last_date != end_date) {
        schedule.push_back(make_row(last_date, end_date, Calendar::apply_bdc(end_date, cal, bdc), dcm));
    }
    return schedule;
}

SimpleSchedule coupon_schedule(const CouponGrid& grid, const Date& start_date, const Date& end_date,
                               const dates::enums::BusinessDayConvention& bdc, const Calendar::HolidayCalendar& cal,
                               const AccrualFraction& accrual_fraction) {
    SimpleSchedule schedule;
    if (end_date <= start_date) {
        return schedule;
    }
    auto add_row = [&](const Date& accrual_start, const Date& accrual_end) {
        schedule.emplace_back(accrual_start, accrual_end, Dates::days_between(accrual_start, accrual_end),
                              accrual_fraction(accrual_start, accrual_end),
                              Calendar::apply_bdc(accrual_end, cal, bdc));
    };
    // The increment before the first lookup makes the first boundary fall after the start, even
    // when the start is itself a regular date.
    std::int64_t index = grid.index_on_or_before(start_date);
    Date accrual_start = start_date;
    // Strictly before the end: a regular date equal to it is left to the closing row, which would
    // otherwise be empty.
    for (Date next = grid.date(++index); next < end_date; next = grid.date(++index)) {
        add_row(accrual_start, next);
        accrual_start = next;
    }
    add_row(accrual_start, end_date);
    return schedule;
}

}  // namespace Schedules
