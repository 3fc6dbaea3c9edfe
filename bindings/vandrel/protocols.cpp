/*
 * Formats strings, dates and floats for __repr__ texts; strings and floats go through Python's own
 * repr, so quotes, escapes and digits match what Python prints.
 */
#include "protocols.h"

#include <cstdio>

namespace py = pybind11;

namespace Bindings {

std::string quoted(const std::string& text) { return py::repr(py::str(text)); }

std::string iso(const Dates::Date& date) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string number(double value) { return py::repr(py::float_(value)); }

}  // namespace Bindings
