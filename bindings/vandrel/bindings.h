// Registration of the three submodules of vandrel.
#pragma once

#include <pybind11/pybind11.h>

void date_bindings(pybind11::module_& m);
void rates_bindings(pybind11::module_& m);
void core_bindings(pybind11::module_& m);
