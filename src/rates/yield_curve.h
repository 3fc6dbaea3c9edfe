// The interface every yield curve offers to pricing and risk: discount factors
// and spot rates for dates, and re-quoting of the instruments it is built on.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "date/civil.h"
#include "protos/dates_enums.h"
#include "protos/rates_enums.h"

namespace LinearInstruments {
class DebtInstrument;
}

namespace YieldCurves {

using InstrumentList = std::vector<std::shared_ptr<LinearInstruments::DebtInstrument>>;
using QuoteList = std::vector<std::pair<double, rates::enums::QuoteType>>;

inline constexpr const char* past_date_message = "Cannot compute spot rate for a date in the past";

// The error of every rate/discount-factor conversion asked for a convention it
// does not know.
std::runtime_error unsupported_discounting(rates::enums::DiscountingType discounting_type);

// A new Bill or Bond holding everything the given one holds (quote and caches
// included); an empty handle for any other kind, so that callers choose how to fail.
std::shared_ptr<LinearInstruments::DebtInstrument> copy_instrument(
    const std::shared_ptr<LinearInstruments::DebtInstrument>& instrument);

class YieldCurve {
public:
    // Shares the instrument objects: quotes set through the curve are seen by
    // every other holder of them. Throws std::invalid_argument for an empty
    // instrument handle.
    YieldCurve(const std::string& name, const Dates::Date& curve_date,
               const rates::enums::DiscountingType& discounting_type, const InstrumentList& instruments);
    // Deep: the copy owns new instruments, so re-quoting it never reaches the
    // source. Throws std::runtime_error "Unsupported instrument type" for an
    // instrument that is neither a Bill nor a Bond.
    YieldCurve(const YieldCurve& other);

    virtual double get_spot_rate(const EvaluationContext& ctx, const Dates::Date& dt,
                                 const dates::enums::DayCountMethod& day_count) = 0;
    virtual double get_df(const EvaluationContext& ctx, const Dates::Date& dt,
                          const dates::enums::DayCountMethod& day_count) = 0;
    virtual double get_fwd(const EvaluationContext& ctx, const Dates::Date& start, const Dates::Date& end) = 0;
    // Entry i goes to instrument i; the curve becomes uncalibrated.
    virtual void set_quotes(const QuoteList& quotes) = 0;
    virtual ~YieldCurve() = default;

    InstrumentList get_instruments() const;
    std::string get_name() const;
    const Dates::Date& get_curve_date() const { return curve_date; }
    const rates::enums::DiscountingType& get_discounting_type() const { return discounting_type; }
    void set_name(const std::string& new_name);

protected:
    // Throws std::invalid_argument when a quote would have no instrument; the
    // concrete curves call it before they reset anything.
    void _check_quote_count(const QuoteList& quotes) const;
    void _apply_quotes(const QuoteList& quotes);

    std::string name;
    Dates::Date curve_date;
    rates::enums::DiscountingType discounting_type;
    InstrumentList instruments;
};

}  // namespace YieldCurves
