/*
 * Builds shifted versions of a base curve by re-quoting instruments rather than by moving discount
 * factors. Requests enter through get_parallel_curve, which answers from the cache and otherwise
 * goes on to apply_parallel_shock. That copies the base curve, gives each copied instrument its
 * base rate plus the shock as a quote, and leaves the copy to calibrate itself when it is first
 * priced.
 */
#include "rates/risk_curves.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "rates/curve_pricing.h"
#include "rates/nss_curve.h"
#include "rates/zero_curve.h"

namespace RiskCurves {

using YieldCurves::YieldCurve;

namespace {

// NaN compares false with every key, so a map lookup would take it as equal to an unrelated entry
// and return that curve.
void check_shock(double shock) {
    if (std::isnan(shock)) {
        throw std::invalid_argument("A parallel shock must be a number, not NaN");
    }
}

// The shock as printf's %f renders it: six decimals, sign included.
std::string fixed_six(double shock) {
    // The first call only measures. The second also writes a terminator, hence size + 1; 0.0001
    // gives "0.000100".
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%f", shock)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", shock);
    return text;
}

// An uncalibrated deep copy of the curve as its own class.
std::shared_ptr<YieldCurve> copy_curve(const std::shared_ptr<YieldCurve>& curve) {
    // YieldCurve is abstract, so the copy has to be made through the concrete class.
    if (const auto nss = std::dynamic_pointer_cast<YieldCurves::NSSBondCurve>(curve)) {
        return std::make_shared<YieldCurves::NSSBondCurve>(*nss);
    }
    if (const auto zero = std::dynamic_pointer_cast<YieldCurves::ZeroCurve>(curve)) {
        return std::make_shared<YieldCurves::ZeroCurve>(*zero);
    }
    throw std::runtime_error("Unsupported YieldCurve type");
}

}  // namespace

RiskYieldCurveSet::RiskYieldCurveSet(const std::shared_ptr<YieldCurve>& base_curve) : base_curve(base_curve) {
    if (!base_curve) {
        throw std::invalid_argument("A risk curve set needs a base curve");
    }
}

std::shared_ptr<YieldCurve> RiskYieldCurveSet::get_parallel_curve(const double& shock, const EvaluationContext& ctx) {
    check_shock(shock);
    if (shock == 0.0) {
        return base_curve;
    }
    // The context is not part of the key: a cached curve keeps the rates read when it was built.
    if (const auto cached_curve = parallel_shocks.find(shock); cached_curve != parallel_shocks.end()) {
        return cached_curve->second;
    }
    return apply_parallel_shock(shock, ctx);
}

std::shared_ptr<YieldCurve> RiskYieldCurveSet::apply_parallel_shock(const double& shock, const EvaluationContext& ctx) {
    check_shock(shock);
    auto shocked_curve = copy_curve(base_curve);
    const std::string suffix = shock > 0.0 ? "UP" : "DN";
    // A shock of -0.0001 on a curve named X gives "XDN-0.000100".
    shocked_curve->set_name(base_curve->get_name() + suffix + fixed_six(shock));
    YieldCurves::QuoteList new_quotes;
    // Quotes are matched by position, and the copy keeps the base curve's instrument order.
    for (const auto& instrument : base_curve->get_instruments()) {
        new_quotes.emplace_back(LinearInstruments::get_instrument_rate(instrument, ctx) + shock, rates::enums::RATE);
    }
    shocked_curve->set_quotes(new_quotes);
    parallel_shocks.insert_or_assign(shock, shocked_curve);
    return shocked_curve;
}

}  // namespace RiskCurves
