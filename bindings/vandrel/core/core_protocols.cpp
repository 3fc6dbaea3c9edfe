/*
 * Adds pickling and a readable repr to the two classes of the core submodule. Each save function
 * lists the constructor's arguments in order, and its load function reads them back by position,
 * so the two must change together.
 */
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "casters.h"
#include "core/configs.h"
#include "core/context.h"
#include "pickling.h"
#include "protocols.h"

namespace py = pybind11;
using Configs::CalibrationConfig;

namespace Bindings {

namespace {

py::tuple save_config(const CalibrationConfig& config) { return py::make_tuple(config.max_iter, config.x_tol); }

CalibrationConfig load_config(const SavedState& state) {
    return CalibrationConfig(state.get<std::int32_t>(0), state.get<double>(1));
}

std::string config_repr(const CalibrationConfig& config) {
    return "CalibrationConfig(" + std::to_string(config.max_iter) + ", " + number(config.x_tol) + ")";
}

py::tuple save_context(const EvaluationContext& ctx) {
    // The nested config and reference data become Python objects, which pickle then saves in turn,
    // so each must itself be picklable.
    return py::make_tuple(ctx.market_date, ctx.calendars, ctx.calibration_config, ctx.bonds_refdata);
}

EvaluationContext load_context(const SavedState& state) {
    return EvaluationContext(state.get<Dates::Date>(0), state.get<EvaluationContext::CalendarMap>(1),
                             state.get<CalibrationConfig>(2), state.get<Configs::BondRefDataConfig>(3));
}

std::string context_repr(const EvaluationContext& ctx) {
    std::string names;
    for (const auto& [name, calendar] : ctx.calendars) {
        // The separator goes before every name but the first; a context without calendars reads
        // "calendars []".
        names += names.empty() ? quoted(name) : ", " + quoted(name);
    }
    return "EvaluationContext(" + iso(ctx.market_date) + ", calendars [" + names + "], " +
           config_repr(ctx.calibration_config) + ", reference data of " +
           std::to_string(ctx.bonds_refdata.bills_refdata.size()) + " bills and " +
           std::to_string(ctx.bonds_refdata.bonds_refdata.size()) + " bonds)";
}

}  // namespace

void add_core_protocols(py::module_& core) {
    py::class_<EvaluationContext> context(core.attr("EvaluationContext"));
    // The 4 must match the tuple save_context returns. The version is counted apart, so the stored
    // state has 5 items, and any other length is refused.
    def_pickle(context, 4, save_context, load_context);
    context.def("__repr__", context_repr);

    py::class_<CalibrationConfig> config(core.attr("CalibrationConfig"));
    def_pickle(config, 2, save_config, load_config);
    config.def("__repr__", config_repr);
}

}  // namespace Bindings
