// The regular coupon dates of a bond, laid out by its coupon-date rule, and
// ACT/ACT ICMA year fractions over them.
#pragma once

#include <cstdint>

#include "date/civil.h"
#include "date/tenor.h"
#include "rates/conventions.h"

namespace Schedules {

// The regular dates date(k), anchor + k periods for every whole k (negative
// before the anchor) by the rule of the coupon dates: the anchor is the dated
// date stepped forward, or the maturity stepped back (see
// LinearInstruments::CouponDates). Each date is measured from the anchor, so
// that a short month does not shift the dates after it.
class CouponGrid {
public:
    CouponGrid(const Dates::Date& anchor, const Tenor& period, LinearInstruments::CouponDates rule);

    Dates::Date date(std::int64_t index) const;
    // The index of the last regular date on or before `date`. Throws
    // std::invalid_argument for a period that does not move dates forward.
    std::int64_t index_on_or_before(const Dates::Date& date) const;
    // ACT/ACT ICMA from `from` to `to` (negative when `to` is earlier): in
    // each regular period it overlaps, the period in years (its months / 12)
    // times the days it covers over the period's days. Throws
    // std::invalid_argument for a period that is not whole months.
    double icma_year_fraction(const Dates::Date& from, const Dates::Date& to) const;

    const Tenor& period() const { return _period; }

private:
    // The regular period holding `date`: its index and the dates it runs from
    // (on or before `date`) and to (after it).
    struct Period {
        std::int64_t index;
        Dates::Date start;
        Dates::Date end;
    };
    Period _period_holding(const Dates::Date& date) const;

    Dates::Date _anchor;
    Tenor _period;
    LinearInstruments::CouponDates _rule;
    // Whole months of the period, and its days and weeks in days.
    std::int64_t _months;
    std::int64_t _days;
    bool _anchor_at_month_end;
};

}  // namespace Schedules
