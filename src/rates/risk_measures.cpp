// Z-spread, duration, convexity, DV01 and effective convexity of Bills and
// Bonds: one scheme for both classes, which differ only in the prices of their
// PriceTable.
#include <memory>
#include <utility>

#include "core/solvers.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/curve_pricing.h"
#include "rates/risk_curves.h"

namespace LinearInstruments {

namespace {

using RiskCurves::RiskYieldCurveSet;
using YieldCurves::YieldCurve;

constexpr double shock_size = 0.0001;

template <typename Inst>
struct PriceTable;

template <>
struct PriceTable<Bill> {
    // A bill's single flow is rebuilt on every call, as its schedule is.
    static PayFlows unit_flows(Bill& bill, const EvaluationContext& ctx) { return bill.unit_flows(ctx); }
    static double z_spread_target(Bill& bill, const EvaluationContext& ctx) { return bill.price(ctx); }
    static double reference_price(Bill& bill, const EvaluationContext& ctx) { return bill.price(ctx); }
    // A Bill accrues nothing: its shocked values are used as they are.
    static double convexity_accrued(Bill&, const EvaluationContext&) { return 0.0; }
};

template <>
struct PriceTable<Bond> {
    static const PayFlows& unit_flows(Bond& bond, const EvaluationContext& ctx) {
        return bond.cached_unit_flows(ctx);
    }
    static double z_spread_target(Bond& bond, const EvaluationContext& ctx) { return bond.dirty_price(ctx); }
    static double reference_price(Bond& bond, const EvaluationContext& ctx) { return bond.clean_price(ctx); }
    static double convexity_accrued(Bond& bond, const EvaluationContext& ctx) {
        return bond.unit_accrued_interests(ctx);
    }
};

// Per unit of face, like the prices it is compared with; the flows are
// fetched anew for every valuation.
template <typename Inst>
double value_over(Inst& inst, const std::shared_ptr<YieldCurve>& curve, const EvaluationContext& ctx, double spread) {
    return price_flows_from_curve(PriceTable<Inst>::unit_flows(inst, ctx), curve, ctx, inst.get_dcm(), spread);
}

template <typename Inst>
double z_spread_over(Inst& inst, const EvaluationContext& ctx, const std::shared_ptr<YieldCurve>& curve) {
    const double tgt = PriceTable<Inst>::z_spread_target(inst, ctx);
    auto value_at_spread = [&ctx, instrument = &inst, &curve](double spread) {
        return value_over(*instrument, curve, ctx, spread);
    };
    return Solvers::new_raph_solve(value_at_spread, tgt, 1e-9, 1000000.0, 0.05, 1e-6);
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
    auto up_curve = curve.get_parallel_curve(shock_size, ctx);
    auto dn_curve = curve.get_parallel_curve(-shock_size, ctx);
    const auto base_curve = curve.get_parallel_curve(0.0, ctx);
    const double spread = z_spread_over(inst, ctx, base_curve);
    return {std::move(up_curve), std::move(dn_curve), spread};
}

template <typename Inst>
double duration_of(Inst& inst, RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    const auto shocked = shocked_curves(inst, curve, ctx);
    const double up_pv = value_over(inst, shocked.up_curve, ctx, shocked.spread);
    const double dn_pv = value_over(inst, shocked.dn_curve, ctx, shocked.spread);
    return (dn_pv - up_pv) / (PriceTable<Inst>::reference_price(inst, ctx) * 0.0002);
}

template <typename Inst>
double convexity_of(Inst& inst, RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    const auto shocked = shocked_curves(inst, curve, ctx);
    const double accrued_int = PriceTable<Inst>::convexity_accrued(inst, ctx);
    const double up_pv = value_over(inst, shocked.up_curve, ctx, shocked.spread) - accrued_int;
    const double price = PriceTable<Inst>::reference_price(inst, ctx);
    const double dn_pv = value_over(inst, shocked.dn_curve, ctx, shocked.spread) - accrued_int;
    return (dn_pv - 2 * price + up_pv) / (price * 2e-08);
}

// Both money measures hand a further copy of the set to the measure they scale.
template <typename Inst>
double dv01_of(Inst& inst, const RiskYieldCurveSet& curve, const EvaluationContext& ctx) {
    const double money_price = inst.to_money(PriceTable<Inst>::reference_price(inst, ctx));
    return money_price * duration_of(inst, curve, ctx) * 0.0001;
}

template <typename Inst>
double effective_convexity_of(Inst& inst, const RiskYieldCurveSet& curve, const EvaluationContext& ctx) {
    const double money_price = inst.to_money(PriceTable<Inst>::reference_price(inst, ctx));
    return money_price * convexity_of(inst, curve, ctx) * 1e-08;
}

}  // namespace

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
double Bond::dv01(RiskYieldCurveSet curve, const EvaluationContext& ctx) { return dv01_of(*this, curve, ctx); }
double Bond::effective_convexity(RiskYieldCurveSet curve, const EvaluationContext& ctx) {
    return effective_convexity_of(*this, curve, ctx);
}

}  // namespace LinearInstruments
