/*
 * Stores the calibration settings as given, in place of the defaults.
 */
#include "core/configs.h"

namespace Configs {

CalibrationConfig::CalibrationConfig(std::int32_t max_iter, double x_tol) : max_iter(max_iter), x_tol(x_tol) {}

}  // namespace Configs
