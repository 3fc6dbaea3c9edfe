// Conversion between Python's datetime.date and the library's civil date.
#pragma once

#include <pybind11/pybind11.h>

#include <datetime.h>

#include "date/civil.h"
#include "object_guard.h"

namespace pybind11::detail {

template <>
struct type_caster<Dates::Date> {
public:
    PYBIND11_TYPE_CASTER(Dates::Date, const_name("datetime.date"));

    // Accepts datetime.date and its subclasses (so datetime.datetime, whose time
    // of day and zone are ignored).
    bool load(handle src, bool) {
        ensure_datetime_api();
        if (!src || !PyDate_Check(src.ptr())) {
            return false;
        }
        // A plain date or datetime holds its fields in the object, where they are read directly; a
        // subclass may redefine year, month or day, so its fields are read as attributes.
        if (PyDate_CheckExact(src.ptr()) || PyDateTime_CheckExact(src.ptr())) {
            PyObject* date = src.ptr();
            value = Dates::make_date(PyDateTime_GET_YEAR(date), static_cast<unsigned>(PyDateTime_GET_MONTH(date)),
                                     static_cast<unsigned>(PyDateTime_GET_DAY(date)));
            return true;
        }
        value = Dates::make_date(src.attr("year").cast<int>(), src.attr("month").cast<unsigned>(),
                                 src.attr("day").cast<unsigned>());
        return true;
    }

    // A year datetime.date cannot hold leaves the ValueError set and returns no
    // object, which the caller reports as an unconvertible return value.
    static handle cast(const Dates::Date& date, return_value_policy, handle) {
        ensure_datetime_api();
        return PyDate_FromDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                               static_cast<int>(static_cast<unsigned>(date.day())));
    }

private:
    static void ensure_datetime_api() {
        if (!PyDateTimeAPI) {
            PyDateTime_IMPORT;
        }
    }
};

}  // namespace pybind11::detail
