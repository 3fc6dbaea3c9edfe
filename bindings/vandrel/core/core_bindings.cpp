/*
 * Creates the core submodule and registers the evaluation context and the calibration settings it
 * holds. Python can read the context's four fields by attribute but not assign them; three have
 * underscore-prefixed setters, and the market date has none.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bindings.h"
#include "casters.h"
#include "core/configs.h"
#include "core/context.h"

namespace py = pybind11;

void core_bindings(py::module_& m) {
    auto core = m.def_submodule("core", "Core related functionalities");

    // The record and dict properties are views of the context's own fields.
    py::class_<EvaluationContext>(core, "EvaluationContext")
        .def(py::init<const Dates::Date&, const EvaluationContext::CalendarMap&, const Configs::CalibrationConfig&,
                      const Configs::BondRefDataConfig&>())
        .def("_set_calendars", &EvaluationContext::set_calendars)
        .def("_set_calibration_config", &EvaluationContext::set_calibration_config)
        .def("_set_bonds_refdata", &EvaluationContext::set_bonds_refdata)
        .def_readonly("market_date", &EvaluationContext::market_date)
        .def_readonly("calibration_config", &EvaluationContext::calibration_config)
        .def_readonly("calendars", &EvaluationContext::calendars)
        .def_readonly("bonds_refdata", &EvaluationContext::bonds_refdata);

    // The context's constructor names this class before it is registered; pybind11 looks argument
    // types up when a call is made, so calls still work.
    py::class_<Configs::CalibrationConfig>(core, "CalibrationConfig").def(py::init<std::int32_t, double>());
}
