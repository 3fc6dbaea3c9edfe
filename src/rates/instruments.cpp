/*
 * Holds what debt instruments share: the settlement date, the step from per-unit amounts to money,
 * and the check on the notional. Concrete instruments supply unit_flows, and flows scales its rows
 * through to_money. The settlement date is remembered for one market date at a time, and each new
 * one advances the generation counter.
 */
#include "rates/instruments.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/enums.h"

namespace LinearInstruments {

DebtInstrument::DebtInstrument(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
                               const Dates::Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
                               const dates::enums::DayCountMethod& dcm, const std::string& calendar,
                               const double& quote, const rates::enums::QuoteType& quote_type, double notional,
                               const Tenor& settlement_lag, const Conventions& conventions)
    : issuer(issuer),
      currency(currency),
      issue_date(issue_date),
      maturity_date(maturity_date),
      bdc(bdc),
      dcm(dcm),
      calendar(calendar),
      settlement_lag(settlement_lag),
      quote(quote),
      quote_type(quote_type),
      notional(notional),
      conventions(conventions) {
    // A lag of zero days passes too, since only weeks, months and years are tested.
    const bool days_only = settlement_lag.weeks == 0 && settlement_lag.months == 0 && settlement_lag.years == 0;
    if (conventions.lag == LagDays::business && !days_only) {
        throw std::invalid_argument("A settlement lag in business days is a count of days, not " +
                                    settlement_lag.value);
    }
}

dates::enums::DayCountMethod DebtInstrument::time_day_count() const {
    return conventions.accrual == Accrual::icma ? dates::enums::ACT_365F : dcm;
}

Dates::Date DebtInstrument::get_settlement_date(const EvaluationContext& ctx) {
    if (_settlement_date && _settlement_date->first == ctx.market_date) {
        return _settlement_date->second;
    }
    const Calendar::HolidayCalendar& cal = _holiday_calendar(ctx);
    // From a Friday with a lag of 2 days, business counting gives Tuesday if only the weekend is
    // closed; calendar counting reaches Sunday, which bdc then adjusts.
    const Dates::Date settlement_date = conventions.lag == LagDays::business
                                            ? Calendar::add_business_days(ctx.market_date, settlement_lag.days, cal)
                                            : add_tenor(ctx.market_date, settlement_lag, cal, bdc);
    // Replaces the previous pair, so going back to an earlier market date computes its settlement
    // again.
    _settlement_date.emplace(ctx.market_date, settlement_date);
    _caches_changed();
    return settlement_date;
}

void DebtInstrument::set_quote(const double& new_quote, const rates::enums::QuoteType& new_quote_type) {
    quote = new_quote;
    quote_type = new_quote_type;
}

PayFlows DebtInstrument::flows(const EvaluationContext& ctx) {
    // A copy of the per-unit rows, scaled in place; dates and year fractions stay as they are.
    PayFlows result = unit_flows(ctx);
    for (auto& row : result) {
        std::get<2>(row) = to_money(std::get<2>(row));
    }
    return result;
}

double DebtInstrument::to_money(double unit_amount) const {
    // Checked at use, not in the constructor, so an instrument with a zero notional can still be
    // built and give per-unit figures.
    _check_notional();
    return unit_amount * notional;
}

void DebtInstrument::_check_notional() const {
    // A negative notional passes and turns the sign of the money amounts.
    if (!std::isfinite(notional) || notional == 0.0) {
        // The first snprintf only measures the text; the second writes it, with one more byte for
        // the terminating null.
        std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%g", notional)), '\0');
        std::snprintf(text.data(), text.size() + 1, "%g", notional);
        throw std::invalid_argument("The notional of an instrument must be finite and not 0, not " + text);
    }
}

const Calendar::HolidayCalendar& DebtInstrument::_holiday_calendar(const EvaluationContext& ctx) const {
    return ctx.calendar(calendar);
}

void DebtInstrument::_unsupported_quote_type(const std::string& kind) const {
    throw "Quote Type: " + Enums::enumToString(quote_type) + "not supported for " + kind;
}

}  // namespace LinearInstruments
