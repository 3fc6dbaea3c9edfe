/*
 * Creates the date submodule, with the tenor and holiday calendar classes, two enumerations, and
 * free functions for tenor arithmetic and year fractions.
 */
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "casters.h"
#include "date/calendar.h"
#include "date/day_count.h"
#include "date/tenor.h"

namespace py = pybind11;
using namespace dates::enums;

void date_bindings(py::module_& m) {
    auto date = m.def_submodule("date", "Date Operations");

    py::class_<Tenor>(date, "Tenor").def(py::init<const std::string&>());

    py::class_<Calendar::HolidayCalendar>(date, "HolidayCalendar").def(py::init<>());

    // export_values also puts the members in the submodule itself, so date.FOLLOWING is
    // date.BDC.FOLLOWING. Member names must stay distinct across both enumerations, or the later
    // one would replace the earlier there.
    py::enum_<BusinessDayConvention>(date, "BDC")
        .value("NO_ADJ", NO_ADJ)
        .value("FOLLOWING", FOLLOWING)
        .value("MODIFIED_FOLLOWING", MODIFIED_FOLLOWING)
        .value("PRECEEDING", PRECEEDING)
        .export_values();

    py::enum_<DayCountMethod>(date, "DCM")
        .value("ACT_ACT", ACT_ACT)
        .value("ACT_360", ACT_360)
        .value("ACT_365", ACT_365)
        .value("ACT_365F", ACT_365F)
        .export_values();

    date.def("add_tenor", &add_tenor, R"pbdoc(
        Add a Tenor to a sepcific date
    )pbdoc");

    date.def("year_frac", &Calendar::year_frac, R"pbdoc(
        Compute the year frac between two dates
    )pbdoc");
}
