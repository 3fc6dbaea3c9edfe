/*
 * Finds coupon dates by index from one anchor, and measures year fractions over the periods
 * between them. A date lookup estimates an index from the average period length, then steps to the
 * period that holds the date. The ICMA fraction starts from that period and walks forward, adding
 * each period's share. Nothing changes after construction, so calls can come in any order.
 */
#include "rates/coupon_grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "date/calendar.h"

namespace Schedules {

using Dates::Date;
using LinearInstruments::CouponDates;

namespace {

// The forward rule moves dates with add_tenor, unadjusted: it never reads a calendar.
const Calendar::HolidayCalendar no_calendar;

// Days the period spans on average, to find a date's index in a step or two.
constexpr double days_per_month = 365.2425 / 12;

}  // namespace

CouponGrid::CouponGrid(const Date& anchor, const Tenor& period, CouponDates rule)
    : _anchor(anchor),
      _period(period),
      _rule(rule),
      _months(std::int64_t{period.years} * 12 + period.months),
      _days(std::int64_t{period.days} + 7 * std::int64_t{period.weeks}),
      _anchor_at_month_end(anchor == Date{anchor.year() / anchor.month() / std::chrono::last}) {}

Date CouponGrid::date(std::int64_t index) const {
    if (_rule == CouponDates::forward) {
        return add_tenor(_anchor, _period * static_cast<std::int32_t>(index), no_calendar, dates::enums::NO_ADJ);
    }
    const auto month = Dates::add_months(_anchor.year() / _anchor.month(), _months * index);
    const Date month_end{month / std::chrono::last};
    // With the anchor on 30 August and six-month periods, index -1 gives 30 February, which
    // compares later than the month's end, so the month's end is taken. An anchor on 30 April
    // gives 31 October, not 30.
    const Date moved = _anchor_at_month_end ? month_end : std::min(month / _anchor.day(), month_end);
    if (_days == 0) {
        return moved;
    }
    return Dates::from_serial_day(Dates::serial_day(moved) + _days * index);
}

std::int64_t CouponGrid::index_on_or_before(const Date& date) const { return _period_holding(date).index; }

CouponGrid::Period CouponGrid::_period_holding(const Date& date) const {
    // The stepping loops below end only if a higher index gives a later date.
    if (this->date(1) <= _anchor) {
        throw std::invalid_argument("Schedule frequency " + _period.value + " does not move dates forward");
    }
    const double period_days = static_cast<double>(_months) * days_per_month + static_cast<double>(_days);
    // Floor, not truncation, keeps dates before the anchor in negative periods: -0.3 becomes -1.
    auto index = static_cast<std::int64_t>(
        std::floor(static_cast<double>(Dates::days_between(_anchor, date)) / std::max(period_days, 1.0)));
    Date start = this->date(index);
    while (start > date) {
        start = this->date(--index);
    }
    Date end = this->date(index + 1);
    // A date equal to a regular date belongs to the period it starts.
    while (end <= date) {
        start = end;
        end = this->date(++index + 1);
    }
    return {index, start, end};
}

double CouponGrid::icma_year_fraction(const Date& from, const Date& to) const {
    if (_months <= 0 || _days != 0) {
        throw std::invalid_argument("ACT/ACT ICMA measures coupon periods of whole months, not " + _period.value);
    }
    if (to < from) {
        return -icma_year_fraction(to, from);
    }
    const double period_years = static_cast<double>(_months) / 12.0;
    double fraction = 0.0;
    auto [index, start, end] = _period_holding(from);
    for (;;) {
        const auto covered = Dates::days_between(std::max(from, start), std::min(to, end));
        // Covering 92 days of a 184-day half-year period adds 0.5 * 92 / 184 = 0.25.
        fraction += period_years * covered / Dates::days_between(start, end);
        if (end >= to) {
            return fraction;
        }
        start = end;
        end = date(++index + 1);
    }
}

}  // namespace Schedules
