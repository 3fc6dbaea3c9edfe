#include "rates/bill.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "date/day_count.h"

namespace LinearInstruments {

using Dates::Date;
using rates::enums::PRICE;
using rates::enums::RATE;

Bill::Bill(const std::string& issuer, const std::string& currency, const Date& issue_date, const Date& maturity_date,
           const dates::enums::BusinessDayConvention& bdc, const dates::enums::DayCountMethod& dcm,
           const std::string& calendar, const double& quote, const rates::enums::QuoteType& quote_type,
           double notional, const Tenor& settlement_lag, const Conventions& conventions)
    : DebtInstrument(issuer, currency, issue_date, maturity_date, bdc, dcm, calendar, quote, quote_type, notional,
                     settlement_lag, conventions) {
    if (conventions.accrual == Accrual::icma) {
        throw std::invalid_argument("A bill pays no coupon: ACT/ACT ICMA accrual is for bonds");
    }
}

SimpleSchedule Bill::schedule(const EvaluationContext& ctx) {
    const Date ref_date = _reference_date(ctx);
    // A matured bill has nothing left to value; its formulas would give a
    // price above par and a yield as if it had not.
    if (get_settlement_date(ctx) > get_maturity_date()) {
        throw "Settlement Date is past Maturity";
    }
    const Date pay_date = Calendar::apply_bdc(get_maturity_date(), _holiday_calendar(ctx), get_bdc());
    return {{ref_date, get_maturity_date(), Dates::days_between(ref_date, get_maturity_date()),
             Calendar::year_frac(ref_date, get_maturity_date(), get_dcm()), pay_date}};
}

PayFlows Bill::unit_flows(const EvaluationContext& ctx) {
    _check_notional();
    const Date ref_date = _reference_date(ctx);
    PayFlows result;
    for (const auto& row : schedule(ctx)) {
        const Date& pay_date = std::get<4>(row);
        result.emplace_back(pay_date, Calendar::year_frac(ref_date, pay_date, get_dcm()), 1.0);
    }
    return result;
}

double Bill::price(const EvaluationContext& ctx) {
    switch (get_quote_type()) {
        case RATE:
            return 1 - get_quote() * _term(ctx);
        case PRICE:
            return get_quote();
        default:
            _unsupported_quote_type("Bills");
    }
}

double Bill::discount_rate(const EvaluationContext& ctx) {
    switch (get_quote_type()) {
        case RATE:
            return get_quote();
        case PRICE:
            return (1 - get_quote()) / _term(ctx);
        default:
            _unsupported_quote_type("Bills");
    }
}

// The formula is picked by the day-count term from the reference date, but both
// formulas run on actual days from the market date over the days of the year
// that follows it.
double Bill::yield(const EvaluationContext& ctx) {
    const double bill_price = price(ctx);
    const double yf = _term(ctx);
    const Date& market_date = ctx.market_date;
    const auto days_to_mat = Dates::days_between(market_date, get_maturity_date());
    // 29 February a year on is 1 March, so that year counts 366 days.
    const Date year_later{market_date.year() + std::chrono::years{1}, market_date.month(), market_date.day()};
    const auto days_in_year = Dates::days_between(market_date, year_later);
    const double actual_yf = static_cast<double>(days_to_mat) / days_in_year;
    if (yf <= 0.5) {
        return (1 - bill_price) / (bill_price * actual_yf);
    }
    const double a = actual_yf / 2 - 0.25;
    const double c = (bill_price - 1) / bill_price;
    return (std::sqrt(actual_yf * actual_yf - 4 * a * c) - actual_yf) / (2 * a);
}

Date Bill::_reference_date(const EvaluationContext& ctx) {
    return std::max(get_settlement_date(ctx), get_issue_date());
}

double Bill::_term(const EvaluationContext& ctx) {
    return std::get<3>(schedule(ctx).front());
}

}  // namespace LinearInstruments
