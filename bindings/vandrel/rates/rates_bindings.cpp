/*
 * Creates the rates submodule in a set order: YieldCurve is registered ahead of the curves derived
 * from it, and DiscountingType ahead of the constructors that take it. export_values also places
 * each enumerator directly in the submodule, as in rates.PRICE, so names must differ across the
 * four enumerations or a later one replaces an earlier one.
 */
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "casters.h"
#include "protos/rates_enums.h"
#include "rates/rates_bindings.h"

namespace py = pybind11;
using namespace rates::enums;

void rates_bindings(py::module_& m) {
    auto rates = m.def_submodule("rates", "Rates related functionalities");
    bind_curve_base(rates);

    py::enum_<QuoteType>(rates, "QuoteType")
        .value("RATE", RATE)
        .value("SPREAD", SPREAD)
        .value("PRICE", PRICE)
        .value("CLEAN_PRICE", CLEAN_PRICE)
        .value("DIRTY_PRICE", DIRTY_PRICE)
        .export_values();

    py::enum_<YieldCalcType>(rates, "YieldCalcType")
        .value("CURRENT_YIELD", CURRENT_YIELD)
        .value("SIMPLE_YIELD", SIMPLE_YIELD)
        .value("STREET", STREET)
        .export_values();

    py::enum_<DiscountingType>(rates, "DiscountingType")
        .value("CONTINUOUS", CONTINUOUS)
        .value("SIMPLE", SIMPLE)
        .export_values();
    bind_curves(rates);

    py::enum_<InterpolationType>(rates, "InterpolationType")
        .value("LINEAR", LINEAR)
        .value("LOGLINEAR", LOGLINEAR)
        .export_values();

    bind_instruments(rates);
    bind_refdata(rates);
}
