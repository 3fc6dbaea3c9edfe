// A base curve with its parallel-shocked versions, built on first request and
// cached by the exact value of the shock.
#pragma once

#include <map>
#include <memory>

#include "core/context.h"
#include "rates/yield_curve.h"

namespace RiskCurves {

class RiskYieldCurveSet {
public:
    // Throws std::invalid_argument for an empty base handle.
    explicit RiskYieldCurveSet(const std::shared_ptr<YieldCurves::YieldCurve>& base_curve);

    // The base curve itself for a shock of 0.0 (or -0.0); otherwise the cached
    // curve for this exact shock, built by apply_parallel_shock on first request.
    // Throws std::invalid_argument for a NaN shock, which no map can order.
    std::shared_ptr<YieldCurves::YieldCurve> get_parallel_curve(const double& shock, const EvaluationContext& ctx);
    // Always builds anew: a deep copy of the base curve named after the shock,
    // its instruments re-quoted as RATE at the base instruments' rates plus the
    // shock; cached under the shock (replacing any entry) once it is complete.
    // Throws std::runtime_error "Unsupported YieldCurve type" unless the base is
    // an NSSBondCurve or a ZeroCurve, and std::invalid_argument for a NaN shock.
    std::shared_ptr<YieldCurves::YieldCurve> apply_parallel_shock(const double& shock, const EvaluationContext& ctx);

    std::shared_ptr<YieldCurves::YieldCurve> base_curve;
    std::map<double, std::shared_ptr<YieldCurves::YieldCurve>> parallel_shocks;
};

}  // namespace RiskCurves
