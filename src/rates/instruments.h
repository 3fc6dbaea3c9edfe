// The abstract debt instrument shared by bills and bonds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/context.h"
#include "date/calendar.h"
#include "date/civil.h"
#include "date/tenor.h"
#include "protos/dates_enums.h"
#include "protos/rates_enums.h"
#include "rates/conventions.h"
#include "rates/schedules.h"

// Taken by the spread and risk measures of the concrete instruments.
namespace YieldCurves {
class YieldCurve;
}
namespace RiskCurves {
class RiskYieldCurveSet;
}

namespace LinearInstruments {

// Rows of (payment date, year fraction from the instrument's reference date,
// amount), in payment-date order. The amount is per unit of face or in money
// (including the notional), as the producing operation says.
using PayFlows = std::vector<std::tuple<Dates::Date, double, double>>;

class DebtInstrument {
public:
    // Throws std::invalid_argument for a settlement lag counted in business
    // days that is not a count of days.
    DebtInstrument(const std::string& issuer, const std::string& currency, const Dates::Date& issue_date,
                   const Dates::Date& maturity_date, const dates::enums::BusinessDayConvention& bdc,
                   const dates::enums::DayCountMethod& dcm, const std::string& calendar, const double& quote,
                   const rates::enums::QuoteType& quote_type, double notional, const Tenor& settlement_lag,
                   const Conventions& conventions = {});
    virtual ~DebtInstrument() = default;

    virtual SimpleSchedule schedule(const EvaluationContext& ctx) = 0;
    // Amounts per unit of face. Every valuation works from these, so that
    // per-unit figures do not depend on the size of the position.
    virtual PayFlows unit_flows(const EvaluationContext& ctx) = 0;
    // Amounts in money: the unit amounts times the notional.
    PayFlows flows(const EvaluationContext& ctx);

    const std::string& get_issuer() const { return issuer; }
    const std::string& get_currency() const { return currency; }
    const Dates::Date& get_issue_date() const { return issue_date; }
    const Dates::Date& get_maturity_date() const { return maturity_date; }
    const dates::enums::BusinessDayConvention& get_bdc() const { return bdc; }
    const dates::enums::DayCountMethod& get_dcm() const { return dcm; }
    const std::string& get_calendar() const { return calendar; }
    const double& get_quote() const { return quote; }
    const rates::enums::QuoteType& get_quote_type() const { return quote_type; }
    const Tenor& get_settlement_lag() const { return settlement_lag; }
    const double& get_notional() const { return notional; }
    const Conventions& get_conventions() const { return conventions; }
    // The day count of times in years that are no accrual (a flow's from
    // settlement, a curve's): ACT/365F under ICMA accrual, else the day count.
    dates::enums::DayCountMethod time_day_count() const;

    // The market date moved by the settlement lag: by calendar units, then
    // adjusted by the instrument's convention, or by business days of its
    // calendar (see LagDays). Cached by market date alone: a context
    // with the same market date and other calendars gets the cached date.
    Dates::Date get_settlement_date(const EvaluationContext& ctx);
    // Leaves every cache as it is.
    void set_quote(const double& quote, const rates::enums::QuoteType& quote_type);
    // A money amount for a per-unit one.
    double to_money(double unit_amount) const;

    // (market date, settlement date) of the last settlement computed, for
    // saving an instrument and restoring it exactly.
    using SettlementCache = std::optional<std::pair<Dates::Date, Dates::Date>>;
    const SettlementCache& settlement_cache() const { return _settlement_date; }
    void restore_settlement_cache(const SettlementCache& cache) {
        _settlement_date = cache;
        _caches_changed();
    }

protected:
    // The holiday calendar that the context holds under this instrument's calendar name.
    const Calendar::HolidayCalendar& _holiday_calendar(const EvaluationContext& ctx) const;
    // Counts the writes of every cache, so that results remembered against the
    // caches can tell whether recomputing them would still give the same.
    std::uint64_t _cache_generation() const { return _generation; }
    void _caches_changed() { ++_generation; }
    // Throws the plain string "Quote Type: <number>not supported for <kind>".
    [[noreturn]] void _unsupported_quote_type(const std::string& kind) const;
    // Throws std::invalid_argument unless the notional is finite and not 0:
    // no position has another size, and valuations that relate money to per-unit
    // amounts would divide by it or turn it into NaN.
    void _check_notional() const;

private:
    std::string issuer;
    std::string currency;
    Dates::Date issue_date;
    Dates::Date maturity_date;
    dates::enums::BusinessDayConvention bdc;
    dates::enums::DayCountMethod dcm;
    std::string calendar;
    Tenor settlement_lag;
    double quote;
    rates::enums::QuoteType quote_type;
    double notional;
    Conventions conventions;
    SettlementCache _settlement_date;
    std::uint64_t _generation = 0;
};

}  // namespace LinearInstruments
