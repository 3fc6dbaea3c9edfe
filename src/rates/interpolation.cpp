/*
 * Runs a straight line between two scaled values and maps the result back, so both ends must come
 * from scaled_df with the same interpolation type.
 */
#include "rates/interpolation.h"

#include <cmath>
#include <stdexcept>

#include "core/enums.h"

namespace YieldCurves {

using namespace rates::enums;

double scaled_df(InterpolationType interpolation, double df) { return interpolation == LOGLINEAR ? std::log(df) : df; }

double interpolate_scaled(InterpolationType interpolation, double lb, double ub, std::int64_t duration,
                          std::int64_t total_duration) {
    // From 0.98 to 0.96, 5 days into 20 gives 0.98 - 0.02 x 5 / 20 = 0.975.
    const double scaled = lb + ((ub - lb) * static_cast<double>(duration)) / static_cast<double>(total_duration);
    switch (interpolation) {
        case LINEAR:
            return scaled;
        case LOGLINEAR:
            return std::exp(scaled);
    }
    throw std::runtime_error("Interpolation Type: " + Enums::enumToString(interpolation) + " is not supported");
}

}  // namespace YieldCurves
