// The arithmetic every valuation over a curve makes: the value of flows with a
// spread on their discount factors, the spread search, and duration and
// convexity from the values over curves shocked by +-1 bp. Shared by the
// instruments' own risk measures and by batch valuation, so both give the same
// bits for the same discount factors.
#pragma once

#include <cstddef>
#include <tuple>

#include "core/context.h"
#include "core/solvers.h"
#include "rates/bill.h"
#include "rates/bond.h"
#include "rates/instruments.h"

namespace LinearInstruments {

inline constexpr double shock_size = 0.0001;

// Sum of (df_of(i) + spread) x amount over the rows, in their order: the spread
// moves discount factors, not rates.
template <typename DfOf>
double value_of_flows(const PayFlows& flows, DfOf df_of, double spread) {
    double value = 0.0;
    for (std::size_t index = 0; index < flows.size(); ++index) {
        value = value + (df_of(index) + spread) * std::get<2>(flows[index]);
    }
    return value;
}

// The spread at which value_at(spread) meets the target, by the library's
// Newton search from 0.05.
template <typename ValueAt>
double solve_spread(double target, ValueAt value_at) {
    return Solvers::new_raph_solve(value_at, target, 1e-9, 1000000.0, 0.05, 1e-6);
}

// From the values per unit of face over the curves shocked up and down by
// shock_size, the z-spread held; relative to the reference price.
double duration_from_shocks(double up_value, double down_value, double reference_price);
// The same values less the accrued interest, against the reference price.
double convexity_from_shocks(double up_value, double down_value, double accrued, double reference_price);

// What each kind of instrument measures against: its z-spread target (the price
// a curve reprices), the reference price of duration and convexity, and the
// accrued interest convexity takes off.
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

}  // namespace LinearInstruments
