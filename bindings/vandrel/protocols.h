// Python protocols of the registered classes beyond their methods:
// pickling and copying (through pickling.h) and __repr__. Each submodule's are
// added once all of its classes are registered.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "date/civil.h"

namespace Bindings {

void add_date_protocols(pybind11::module_& date);
// Reference data, DebtInstrument, Bill and Bond.
void add_instrument_protocols(pybind11::module_& rates);
// The model, the curves and the risk set.
void add_curve_protocols(pybind11::module_& rates);
void add_core_protocols(pybind11::module_& core);

// Pieces of a __repr__: a text as Python shows a str, a date as YYYY-MM-DD, a
// float as Python shows it.
std::string quoted(const std::string& text);
std::string iso(const Dates::Date& date);
std::string number(double value);

}  // namespace Bindings
