/*
 * Picks the concrete kind of an instrument by dynamic casts, Bill first and then Bond, and takes
 * its price or rate from its own quote. The money price is the unit price scaled by the
 * instrument's notional. Flows are valued by giving value_of_flows a lookup that asks the curve
 * for each row's discount factor.
 */
#include "rates/curve_pricing.h"

#include <stdexcept>

#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/flow_valuation.h"

namespace LinearInstruments {

namespace {

// Marked [[noreturn]] so that callers returning a double can end on this call without a return
// statement.
[[noreturn]] void unsupported_instrument() { throw std::runtime_error("Unsupported instrument type"); }

}  // namespace

double get_instrument_unit_price(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx) {
    if (const auto bill = std::dynamic_pointer_cast<Bill>(inst)) {
        return bill->price(ctx);
    }
    if (const auto bond = std::dynamic_pointer_cast<Bond>(inst)) {
        return bond->dirty_price(ctx);
    }
    unsupported_instrument();
}

double get_instrument_price(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx) {
    // Refuses an empty handle before it is used.
    const double unit_price = get_instrument_unit_price(inst, ctx);
    return inst->to_money(unit_price);
}

double get_instrument_rate(const std::shared_ptr<DebtInstrument>& inst, const EvaluationContext& ctx) {
    if (const auto bill = std::dynamic_pointer_cast<Bill>(inst)) {
        return bill->discount_rate(ctx);
    }
    if (const auto bond = std::dynamic_pointer_cast<Bond>(inst)) {
        return bond->yield(ctx);
    }
    unsupported_instrument();
}

double price_flows_from_curve(const PayFlows& flows, const std::shared_ptr<YieldCurves::YieldCurve>& curve,
                              const EvaluationContext& ctx, const dates::enums::DayCountMethod& day_count,
                              const double& spread) {
    if (!curve) {
        throw std::invalid_argument("Cannot price flows over an empty curve");
    }
    // Row by row, with a discount factor of 0.98, a spread of 0.01 and an amount of 100, this adds
    // (0.98 + 0.01) x 100 = 99.
    return value_of_flows(
        flows, [&](std::size_t index) { return curve->get_df(ctx, std::get<0>(flows[index]), day_count); }, spread);
}

}  // namespace LinearInstruments
