/*
 * Holds the state common to the concrete curves and the rules for sharing it. A curve built from a
 * list shares its instruments with the caller, while a copied curve clones each one through
 * copy_instrument and can be re-quoted on its own. Quotes are tied to instruments by position
 * alone, and _apply_quotes indexes without a bounds check, so _check_quote_count has to come
 * first.
 */
#include "rates/yield_curve.h"

#include <algorithm>

#include "core/enums.h"
#include "rates/bill.h"
#include "rates/bond.h"

namespace YieldCurves {

using LinearInstruments::Bill;
using LinearInstruments::Bond;
using LinearInstruments::DebtInstrument;

// Returns the error instead of throwing it, so that the throw stands at the call site and visibly
// ends the function there.
std::runtime_error unsupported_discounting(rates::enums::DiscountingType discounting_type) {
    return std::runtime_error("Discounting Type: " + Enums::enumToString(discounting_type) + " is not supported");
}

// An empty handle fails both casts and also yields nullptr.
std::shared_ptr<DebtInstrument> copy_instrument(const std::shared_ptr<DebtInstrument>& instrument) {
    if (const auto bill = std::dynamic_pointer_cast<Bill>(instrument)) {
        return std::make_shared<Bill>(*bill);
    }
    if (const auto bond = std::dynamic_pointer_cast<Bond>(instrument)) {
        return std::make_shared<Bond>(*bond);
    }
    return nullptr;
}

YieldCurve::YieldCurve(const std::string& name, const Dates::Date& curve_date,
                       const rates::enums::DiscountingType& discounting_type, const InstrumentList& instruments)
    : name(name), curve_date(curve_date), discounting_type(discounting_type), instruments(instruments) {
    // Later code dereferences the handles without testing them, the maturity sort of ZeroCurve
    // included.
    if (std::any_of(instruments.begin(), instruments.end(), [](const auto& inst) { return !inst; })) {
        throw std::invalid_argument("Curve " + name + " cannot be built on an empty instrument");
    }
}

YieldCurve::YieldCurve(const YieldCurve& other)
    : name(other.name), curve_date(other.curve_date), discounting_type(other.discounting_type) {
    for (const auto& instrument : other.instruments) {
        auto copy = copy_instrument(instrument);
        if (!copy) {
            throw std::runtime_error("Unsupported instrument type");
        }
        instruments.push_back(std::move(copy));
    }
}

InstrumentList YieldCurve::get_instruments() const { return instruments; }

std::string YieldCurve::get_name() const { return name; }

void YieldCurve::set_name(const std::string& new_name) { name = new_name; }

// Fewer quotes than instruments are accepted: three quotes on five instruments re-quote the first
// three and leave the other two as they were.
void YieldCurve::_check_quote_count(const QuoteList& quotes) const {
    if (quotes.size() > instruments.size()) {
        throw std::invalid_argument("Cannot set " + std::to_string(quotes.size()) + " quotes on a curve of " +
                                    std::to_string(instruments.size()) + " instruments");
    }
}

// Positions are those of the curve's own list. ZeroCurve sorts that list by maturity, so quotes
// must follow get_instruments, not the order handed to the constructor.
void YieldCurve::_apply_quotes(const QuoteList& quotes) {
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        instruments[i]->set_quote(quotes[i].first, quotes[i].second);
    }
}

}  // namespace YieldCurves
