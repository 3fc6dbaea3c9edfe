/*
 * Defines the vandrel extension module, filling it in a fixed order on import: datetime and the
 * error notes first, then the date, rates and core bindings, and define_reduce after them.
 */
#include "bindings.h"
#include "error_notes.h"
#include "pickling.h"

namespace py = pybind11;

PYBIND11_MODULE(vandrel, m) {
    m.doc() = R"pbdoc(
        Pybind11 example plugin
        -----------------------

        .. currentmodule:: vandrel

        .. autosummary::
           :toctree: _generate

           add
           subtract
    )pbdoc";
    py::module_::import("datetime");
    Bindings::register_error_notes();
    date_bindings(m);
    rates_bindings(m);
    core_bindings(m);
    Bindings::define_reduce(m);
    m.attr("__version__") = "dev";
}
