/*
 * Gives tenors and holiday calendars pickling and a readable repr. The save functions flatten an
 * object into strings, numbers, dates and lists, and the load functions rebuild it from the same
 * positions, so each pair must change together. The version and field count are already checked
 * when a load function runs.
 */
#include <chrono>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "casters.h"
#include "date/calendar.h"
#include "date/tenor.h"
#include "pickling.h"
#include "protocols.h"

namespace py = pybind11;
using Calendar::HolidayCalendar;

namespace Bindings {

namespace {

// The counts are saved beside the text: tenors made by arithmetic keep the
// text of their left operand.
py::tuple save_tenor(const Tenor& tenor) {
    return py::make_tuple(tenor.value, tenor.days, tenor.weeks, tenor.months, tenor.years);
}

Tenor load_tenor(const SavedState& state) {
    // The constructor sees the text first, then the saved counts overwrite whatever it set. In the
    // other order, a tenor made by arithmetic would come back with the counts of its text.
    Tenor tenor(state.get<std::string>(0));
    tenor.days = state.get<std::int32_t>(1);
    tenor.weeks = state.get<std::int32_t>(2);
    tenor.months = state.get<std::int32_t>(3);
    tenor.years = state.get<std::int32_t>(4);
    return tenor;
}

// Weekend days as numbers, Sunday 0 to Saturday 6.
py::tuple save_calendar(const HolidayCalendar& calendar) {
    std::vector<unsigned> week_ends;
    for (const auto& day : calendar.week_ends()) {
        week_ends.push_back(day.c_encoding());
    }
    return py::make_tuple(calendar.name, calendar.holidays(), week_ends);
}

HolidayCalendar load_calendar(const SavedState& state) {
    std::vector<std::chrono::weekday> week_ends;
    for (const unsigned day : state.get<std::vector<unsigned>>(2)) {
        // std::chrono::weekday would turn 7 into Sunday and store larger numbers as invalid days,
        // so both are refused here. A negative number already fails the conversion to unsigned, as
        // a TypeError.
        if (day > 6) {
            throw py::value_error("a weekend day is a number from 0 (Sunday) to 6 (Saturday), not " +
                                  std::to_string(day));
        }
        week_ends.emplace_back(day);
    }
    return HolidayCalendar(state.get<std::string>(0), state.get<std::vector<Dates::Date>>(1), week_ends);
}

std::string calendar_repr(const HolidayCalendar& calendar) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string week_ends;
    for (const auto& day : calendar.week_ends()) {
        if (!week_ends.empty()) {
            week_ends += ' ';
        }
        // The table starts at Sunday because c_encoding does: 6 followed by 0 gives "Sat Sun".
        week_ends += names[day.c_encoding()];
    }
    return "HolidayCalendar(" + quoted(calendar.name) + ", " + std::to_string(calendar.holidays().size()) +
           " holidays, weekend " + (week_ends.empty() ? "none" : week_ends) + ")";
}

}  // namespace

void add_date_protocols(py::module_& date) {
    py::class_<Tenor> tenor(date.attr("Tenor"));
    def_pickle(tenor, 5, save_tenor, load_tenor);
    tenor.def("__repr__", [](const Tenor& t) { return "Tenor(" + quoted(t.value) + ")"; });

    py::class_<HolidayCalendar> calendar(date.attr("HolidayCalendar"));
    def_pickle(calendar, 3, save_calendar, load_calendar);
    calendar.def("__repr__", calendar_repr);
}

}  // namespace Bindings
