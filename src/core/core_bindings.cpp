/*
 * Adds an empty "core" submodule to the given Python module.
 */
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "casters.h"

namespace py = pybind11;

void core_bindings(py::module_& m) {
    auto core = m.def_submodule("core", "Core related functionalities");
    (void)core;
}
