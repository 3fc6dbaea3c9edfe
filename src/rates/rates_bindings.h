// Registration helpers of the rates submodule, called by rates_bindings in the
// submodule's registration order.
#pragma once

#include <pybind11/pybind11.h>
