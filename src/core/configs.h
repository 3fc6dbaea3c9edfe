// Settings of curve calibration carried by the evaluation context.
#pragma once

#include <cstdint>

namespace Configs {

class CalibrationConfig {
public:
    CalibrationConfig() = default;
    CalibrationConfig(std::int32_t max_iter, double x_tol);

    // The Nelson-Siegel-Svensson fit reads this as its limit on cost-function evaluations.
    std::int32_t max_iter = 10000;
    // Carried along for calibrations that want a tolerance; nothing reads it yet.
    double x_tol = 1e-6;
};

}  // namespace Configs
