// Market conventions of a bill or bond beyond its terms: how its coupon dates
// are laid out, how its interest accrues and how its settlement lag counts.
// The defaults are the library's own rules, those of every instrument made
// without conventions.
#pragma once

#include <cstdint>

namespace LinearInstruments {

enum class CouponDates : std::int8_t {
    // Each regular date the dated date plus k periods (a day the month lacks
    // rolling into the next month), a short last period ending at maturity.
    forward = 0,
    // Each regular date the maturity less k periods: a maturity on a month's
    // last day keeps month-ends, a day the month lacks is its last day. An odd
    // (short) first period starts at the dated date when it falls between two
    // regular dates.
    backward = 1,
};

enum class Accrual : std::int8_t {
    // Every year fraction by the instrument's day count.
    day_count = 0,
    // ACT/ACT ICMA, for bonds: a period's year fraction is its days over the
    // days of the regular period holding it, over the coupons per year (an odd
    // period measured against its notional regular period), and so is accrued
    // interest. Times in years that are no accrual (each flow's from
    // settlement) are ACT/365F, whatever the day count. A STREET yield
    // discounts each remaining payment at the yield compounded per period, over
    // the periods from settlement to its coupon date (unadjusted).
    icma = 1,
};

enum class LagDays : std::int8_t {
    // The lag moves the market date by calendar units, the result then moved
    // to a business day by the instrument's convention.
    calendar = 0,
    // The lag, a count of days, counts business days of the instrument's
    // calendar after the market date; a lag of 0 is the market date itself,
    // or the next business day.
    business = 1,
};

struct Conventions {
    CouponDates coupon_dates = CouponDates::forward;
    Accrual accrual = Accrual::day_count;
    LagDays lag = LagDays::calendar;

    bool operator==(const Conventions&) const = default;
};

}  // namespace LinearInstruments
