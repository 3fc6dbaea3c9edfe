/*
 * Assembles the extension module in two passes: three binding functions create the submodules and
 * register their classes, then protocol functions look those up by attribute and add methods to
 * them.
 */
#include "bindings.h"
#include "error_notes.h"
#include "pickling.h"
#include "protocols.h"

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
    // Python protocols beyond the registered surface, once every class exists.
    auto date = m.attr("date").cast<py::module_>();
    auto rates = m.attr("rates").cast<py::module_>();
    auto core = m.attr("core").cast<py::module_>();
    Bindings::add_date_protocols(date);
    Bindings::add_instrument_protocols(rates);
    Bindings::add_curve_protocols(rates);
    Bindings::add_core_protocols(core);
    // Takes the whole module because it searches the submodules' dictionaries; an enumeration
    // registered after this call stays unguarded.
    Bindings::add_enum_protocols(m);
    m.attr("__version__") = "dev";
}
