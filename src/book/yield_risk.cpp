/*
 * Turns a yield into a price with its first two derivatives, and those into duration, convexity
 * and DV01. For a bill, bill_term supplies the day counts that investment_rate and
 * bill_yield_price share, and these two are inverses of each other. For a bond, bond_yield_price
 * takes the price from the Bond and picks the derivatives by yield type and accrual; the
 * compounding cases share one summation in `compounded`.
 */
#include "book/yield_risk.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "date/day_count.h"

namespace Book {

using LinearInstruments::Bill;
using LinearInstruments::Bond;

namespace {

constexpr double basis_point = 1e-4;
constexpr const char* no_term = "a bill that settles on its maturity date has no days left to earn a yield over";

// Coupons a year: the periods Bond's STREET yield accepts, a year or 1 to 12
// months (it has refused any other by the time a price exists).
double yearly_payments(const Tenor& frequency) {
    // A yearly tenor is caught first, through its years; otherwise the months divide 12, so 3
    // months give 4 payments.
    return frequency.years == 1 ? 1.0 : 12.0 / frequency.months;
}

// The price of payments discounted at (1 + y / periods) to the power of
// first + k for the k-th, `paid(k)` the k-th payment, and its derivatives in
// y: discount ** (first + k), a power once and a product a period.
template <typename Paid>
YieldPrice compounded(double periods, double yield, double first, std::size_t payments, Paid paid) {
    // The derivative of discount to the power e in the yield is -e x discount to the power (e + 1)
    // / periods. That is where the extra discount and division in the slope come from, and a
    // second round of both in the curvature.
    const double discount = 1 / (1 + yield / periods);
    YieldPrice at{0.0, 0.0, 0.0};
    double factor = std::pow(discount, first);
    for (std::size_t index = 0; index < payments; ++index, factor *= discount) {
        const double exponent = first + static_cast<double>(index);
        const double value = paid(index) * factor;
        at.price += value;
        at.slope -= value * exponent * discount / periods;
        at.curvature += value * exponent * (exponent + 1) * discount * discount / (periods * periods);
    }
    return at;
}

YieldPrice street_derivatives(Bond& bond, double yield, const EvaluationContext& ctx) {
    const double periods = yearly_payments(bond.get_pay_freq());
    const SimpleSchedule remaining = bond.schedule(ctx);
    // Nothing left to pay is worth 0 at any yield.
    if (remaining.empty()) {
        return {0.0, 0.0, 0.0};
    }
    const double coupon = bond.get_coupon_rate() / periods;
    // The fraction is in years, so 0.3 with two coupons a year is 0.6 of a period. A longer first
    // period counts as one whole: 0.55 would give 1.1 and is cut to 1.
    const double first = std::min(periods * std::get<3>(remaining.front()), 1.0);
    // One payment left earns simple interest. With a 4% coupon paid twice a year, half a period
    // left and a 4% yield, term is 0.25 and the price 1.02 / 1.01, about 1.0099.
    if (remaining.size() == 1) {
        const double term = first / periods;
        const double growth = 1 + yield * term;
        const double paid = 1 + coupon;
        return {paid / growth, -paid * term / (growth * growth), 2 * paid * term * term / (growth * growth * growth)};
    }
    const std::size_t last = remaining.size() - 1;
    return compounded(periods, yield, first, remaining.size(),
                      [&](std::size_t index) { return index == last ? coupon + 1 : coupon; });
}

// Under ICMA accrual each period pays its own coupon, the last period
// compounds too, and the periods to the first payment are ICMA's.
YieldPrice icma_derivatives(Bond& bond, double yield, const EvaluationContext& ctx) {
    const auto [to_first, remaining] = bond.icma_periods(ctx);
    const double coupon_rate = bond.get_coupon_rate();
    // With no periods remaining this wraps round, but `compounded` then never calls the lambda
    // that reads it.
    const std::size_t last = remaining.size() - 1;
    return compounded(yearly_payments(bond.get_pay_freq()), yield, to_first, remaining.size(),
                      [&](std::size_t index) {
                          return coupon_rate * std::get<3>(remaining[index]) + (index == last ? 1.0 : 0.0);
                      });
}

}  // namespace

// The minus signs make duration and DV01 positive for a price that falls as the yield rises. A
// slope of -1.9 and a curvature of 5 give a DV01 of 0.00019 - 0.000000025.
YieldRisk yield_risk(const YieldPrice& at) {
    return {-at.slope / at.price, at.curvature / at.price,
            -(at.slope * basis_point + at.curvature * basis_point * basis_point / 2)};
}

BillTerm bill_term(Bill& bill, const EvaluationContext& ctx) {
    // A bill that settles before its issue date earns only from issue.
    const Dates::Date start = std::max(bill.get_settlement_date(ctx), bill.get_issue_date());
    // 29 February a year on is 1 March, so that year counts 366 days.
    const Dates::Date year_later{start.year() + std::chrono::years{1}, start.month(), start.day()};
    const std::int32_t days = Dates::days_between(start, bill.get_maturity_date());
    if (days <= 0) {
        throw std::domain_error(no_term);
    }
    return {days, Dates::days_between(start, year_later)};
}

double investment_rate(double price, const BillTerm& term) {
    const double years = static_cast<double>(term.days) / term.year_days;
    // Compared in whole days, so no rounding decides the case: of 365 days, 182 take simple
    // interest and 183 the quadratic. Past this point years exceeds 0.5, which keeps `a` above 0
    // for the division below.
    if (2 * term.days <= term.year_days) {
        return (1 - price) / (price * years);
    }
    // Multiplying out the two growth factors gives a i^2 + years i + c = 0, and the larger root is
    // the rate. For a full year at 0.95, a is 0.25, c about -0.0526 and the rate about 5.2%.
    const double a = years / 2 - 0.25;
    const double c = 1 - 1 / price;
    return (std::sqrt(years * years - 4 * a * c) - years) / (2 * a);
}

YieldPrice bill_yield_price(double rate, const BillTerm& term) {
    const double years = static_cast<double>(term.days) / term.year_days;
    // The same test as in investment_rate; if the two differed, a rate would not lead back to its
    // price.
    if (2 * term.days <= term.year_days) {
        const double price = 1 / (1 + rate * years);
        return {price, -years * price * price, 2 * years * years * price * price * price};
    }
    const double rest = years - 0.5;
    const double half_year = 1 + rate / 2;
    const double after = 1 + rate * rest;
    const double price = 1 / (half_year * after);
    // The price is a product, so its relative slope is the sum of one term per factor. Convexity
    // is the square of that sum plus the square of each term.
    const double duration = 0.5 / half_year + rest / after;
    const double convexity =
        duration * duration + 0.25 / (half_year * half_year) + rest * rest / (after * after);
    return {price, -price * duration, price * convexity};
}

YieldPrice bond_yield_price(Bond& bond, double yield, const EvaluationContext& ctx) {
    const double price = bond.yield_to_dirty_price(yield, ctx);
    const double coupon = bond.get_coupon_rate();
    switch (bond.get_yield_type()) {
        case rates::enums::CURRENT_YIELD:
            return {price, 1 / coupon, 0.0};
        // The clean price is paid / growth: 4 years left, a 5% coupon and a 4% yield give 0.30 /
        // 0.29, about 1.034. Accrued interest does not depend on the yield and drops out of the
        // derivatives.
        case rates::enums::SIMPLE_YIELD: {
            const double inverse_term =
                1 / Calendar::year_frac(bond.get_settlement_date(ctx), bond.get_maturity_date(),
                                        dates::enums::EX_LEAP_365);
            const double paid = inverse_term + coupon;
            const double growth = inverse_term + yield;
            return {price, -paid / (growth * growth), 2 * paid / (growth * growth * growth)};
        }
        default: {
            const YieldPrice street = bond.get_conventions().accrual == LinearInstruments::Accrual::icma
                                          ? icma_derivatives(bond, yield, ctx)
                                          : street_derivatives(bond, yield, ctx);
            // Only the derivatives are taken from the sum; the price stays the Bond's own.
            return {price, street.slope, street.curvature};
        }
    }
}

}  // namespace Book
