// Z-spread, duration, convexity, DV01 and effective convexity of Bills and
// Bonds: one scheme for both classes, which differ only in the prices of their
// PriceTable.
#include <memory>
#include <utility>

#include "rates/curve_pricing.h"
#include "rates/flow_valuation.h"
#include "rates/risk_curves.h"

namespace LinearInstruments {

namespace {

using RiskCurves::RiskYieldCurveSet;
using YieldCurves::YieldCurve;

// Per unit of face, like the prices it is compared with; the flows are
// fetched anew for every valuation.
template <typename Inst>
double value_over(Inst& inst, const std::shared_ptr<YieldCurve>& curve, const EvaluationContext& ctx, double spread) {
    // The instrument's own day count goes in with the spread, so the z-spread search and the
    // shocked valuations that reuse its result measure time alike.
    return price_flows_from_curve(PriceTable<Inst>::unit_flows(inst, ctx), curve, ctx, inst.time_day_count(), spread);
}

template <typename Inst>
double z_spread_over(Inst& inst, const EvaluationContext& ctx, const std::shared_ptr<YieldCurve>& curve) {
    // Read once, since the target does not depend on the trial spread.
    const double tgt = PriceTable<Inst>::z_spread_target(inst, ctx);
    // Each trial spread costs one full valuation. The callable holds a pointer and references to
    // the caller's objects, so it must not outlive this call.
    return solve_spread(tgt, [&ctx, instrument = &inst, &curve](double spread) {
        return value_over(*instrument, curve, ctx, spread);
    });
}

// The curves shocked up and down, and the z-spread over the unshocked one,
// requested in this order.
struct ShockedCurves {
    std::shared_ptr<YieldCurve> up_curve;
    std::shared_ptr<YieldCurve> dn_curve;
    double spread;
};

template <typename Inst>
ShockedCurves shocked_curves(Inst& inst, RiskYieldCurveSet& curve, const EvaluationContext& ctx) {
    // Curves built here land in the set passed in, hence the non-const reference. A base that the
    // set cannot shock throws at this point, before any spread is searched for.
    auto up_curve = curve.get_parallel_curve(shock_size, ctx);
    auto dn_curve = curve.get_parallel_curve(-shock_size, ctx);
    // A shock of 0.0 hands back the base curve itself, so the spread is solved against the very
    // curve the shocks start from.
    const auto base_curve = curve.get_parallel_curve(0.0, ctx);
    const double spread = z_spread_over(inst, ctx, base_curve);
    return {std::move(up_curve), std::move(dn_curve), spread};
}

// Holding the base curve's spread fixed on both shocked curves leaves the move in rates as the
// only difference between the two values. The set comes by value: curves built here stay in this
// copy's map, while shocks the caller has already cached are reused. The copy is shallow, so those
// curve objects are shared, and a ZeroCurve among them keeps the pillars these valuations add.
template <typename Inst>
double duration_of(Inst& inst, RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    const auto shocked = shocked_curves(inst, curve, ctx);
    const double up_pv = value_over(inst, shocked.up_curve, ctx, shocked.spread);
    const double dn_pv = value_over(inst, shocked.dn_curve, ctx, shocked.spread);
    return duration_from_shocks(up_pv, dn_pv, PriceTable<Inst>::reference_price(inst, ctx));
}

template <typename Inst>
double convexity_of(Inst& inst, RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    const auto shocked = shocked_curves(inst, curve, ctx);
    // Comes off both curve values but not off the reference price.
    const double accrued_int = PriceTable<Inst>::convexity_accrued(inst, ctx);
    const double up_value = value_over(inst, shocked.up_curve, ctx, shocked.spread);
    const double price = PriceTable<Inst>::reference_price(inst, ctx);
    const double down_value = value_over(inst, shocked.dn_curve, ctx, shocked.spread);
    return convexity_from_shocks(up_value, down_value, accrued_int, price);
}

// Both money measures hand a further copy of the set to the measure they scale.
template <typename Inst>
double dv01_of(Inst& inst, const RiskYieldCurveSet& curve, const EvaluationContext& ctx) {
    // A money price of 1,000,000 and a duration of 5 give 1,000,000 * 5 * 0.0001 = 500.
    const double money_price = inst.to_money(PriceTable<Inst>::reference_price(inst, ctx));
    return money_price * duration_of(inst, curve, ctx) * 0.0001;
}

template <typename Inst>
double effective_convexity_of(Inst& inst, const RiskYieldCurveSet& curve, const EvaluationContext& ctx) {
    // A money price of 1,000,000 and a convexity of 20 give 1,000,000 * 20 * 1e-08 = 0.2.
    const double money_price = inst.to_money(PriceTable<Inst>::reference_price(inst, ctx));
    return money_price * convexity_of(inst, curve, ctx) * 1e-08;
}

}  // namespace

// With up 0.9995, down 1.0005 and reference 1.0 the result is 0.001 / 0.0002 = 5, positive when
// value falls as rates rise. The divisor does not follow shock_size, so the two must change
// together. The reference price must not be zero.
double duration_from_shocks(double up_value, double down_value, double reference_price) {
    return (down_value - up_value) / (reference_price * 0.0002);
}

double convexity_from_shocks(double up_value, double down_value, double accrued, double reference_price) {
    const double up_pv = up_value - accrued;
    const double dn_pv = down_value - accrued;
    return (dn_pv - 2 * reference_price + up_pv) / (reference_price * 2e-08);
}

// Takes a single curve and builds no shocks, so it does not need a base that RiskYieldCurveSet can
// shock.
double Bill::z_spread(const EvaluationContext& ctx, const std::shared_ptr<YieldCurve>& curve) {
    return z_spread_over(*this, ctx, curve);
}
double Bill::duration(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return duration_of(*this, std::move(curve), ctx);
}
double Bill::convexity(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return convexity_of(*this, std::move(curve), ctx);
}
double Bill::dv01(RiskYieldCurveSet curve, const EvaluationContext& ctx) { return dv01_of(*this, curve, ctx); }
double Bill::effective_convexity(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return effective_convexity_of(*this, curve, ctx);
}

double Bond::z_spread(const EvaluationContext& ctx, const std::shared_ptr<YieldCurve>& curve) {
    return z_spread_over(*this, ctx, curve);
}
double Bond::duration(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return duration_of(*this, std::move(curve), ctx);
}
double Bond::convexity(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return convexity_of(*this, std::move(curve), ctx);
}
// The shocked curves die with the inner copy, so a caller wanting several measures avoids
// rebuilding them by requesting both shocks on its own set first.
double Bond::dv01(RiskYieldCurveSet curve, const EvaluationContext& ctx) { return dv01_of(*this, curve, ctx); }
double Bond::effective_convexity(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return effective_convexity_of(*this, curve, ctx);
}

}  // namespace LinearInstruments
