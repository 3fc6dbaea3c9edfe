// The zero curve's interpolation between two pillars, in calendar days: on
// discount factors (LINEAR) or on their logarithms (LOGLINEAR).
#pragma once

#include <cstdint>

#include "protos/rates_enums.h"

namespace YieldCurves {

// A discount factor where the interpolation runs: itself, or its logarithm.
double scaled_df(rates::enums::InterpolationType interpolation, double df);
// The point `duration` days along the line from `lb` to `ub` (scaled values
// `total_duration` days apart), mapped back to a discount factor; the same line
// beyond them. Throws std::runtime_error for another interpolation type.
double interpolate_scaled(rates::enums::InterpolationType interpolation, double lb, double ub, std::int64_t duration,
                          std::int64_t total_duration);

}  // namespace YieldCurves
