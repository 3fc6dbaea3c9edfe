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
    // of day and zone are ignored), whose fields make a date datetime.date
    // could hold.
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
        return load_fields(src.attr("year"), src.attr("month"), src.attr("day"));
    }

    // A year datetime.date cannot hold leaves the ValueError set and returns no
    // object, which the caller reports as an unconvertible return value.
    static handle cast(const Dates::Date& date, return_value_policy, handle) {
        ensure_datetime_api();
        return PyDate_FromDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                               static_cast<int>(static_cast<unsigned>(date.day())));
    }

private:
    // Fields that datetime.date itself would refuse (not ints, a year outside
    // 1 to 9999, a month or day that does not exist) are refused like any other
    // object that is not a date.
    bool load_fields(handle year, handle month, handle day) {
        const long y = field(year, 9999);
        const long m = field(month, 12);
        const long d = field(day, 31);
        if (y == 0 || m == 0 || d == 0) {
            return false;
        }
        value = Dates::make_date(static_cast<int>(y), static_cast<unsigned>(m), static_cast<unsigned>(d));
        return value.ok();
    }

    // An int from 1 to `largest`, or 0.
    static long field(handle number, long largest) {
        if (!PyLong_Check(number.ptr())) {
            return 0;
        }
        int overflow = 0;
        const long value = PyLong_AsLongAndOverflow(number.ptr(), &overflow);
        return overflow == 0 && value >= 1 && value <= largest ? value : 0;
    }

    static void ensure_datetime_api() {
        if (!PyDateTimeAPI) {
            PyDateTime_IMPORT;
        }
    }
};

}  // namespace pybind11::detail
