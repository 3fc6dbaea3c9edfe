/*
 * Restores and reduces registered objects for pickle and copy, and wraps the untyped methods of
 * enumerations in instance checks. For a class, reduce_object names the saved object's class and
 * state; on restoring, def_pickle gets the empty slot from empty_instance, validates the tuple
 * through SavedState and only then constructs the value. Enumerations take another path:
 * add_enum_protocols replaces methods on their Python types, so it has to run after the submodules
 * have registered them.
 */
#include "pickling.h"

#include "object_guard.h"

namespace py = pybind11;

namespace Bindings {

SavedState::SavedState(const py::handle& state, std::string class_name, std::size_t field_count,
                       std::size_t optional_fields)
    : _class_name(std::move(class_name)) {
    if (!py::isinstance<py::tuple>(state)) {
        throw py::type_error("a saved " + _class_name + " is a tuple, not " +
                             std::string(Py_TYPE(state.ptr())->tp_name));
    }
    _state = py::reinterpret_borrow<py::tuple>(state);
    // An empty tuple has no version to read; None stands in, so it is refused below as format
    // None, and size() - 1 cannot wrap around later.
    const py::object version = _state.empty() ? py::none() : py::object(_state[0]);
    // The comparison is between Python ints, so a version too large for a C++ int is refused with
    // this message instead of failing to convert. The version is checked before the field count,
    // since another format may have a different count.
    if (!py::isinstance<py::int_>(version) || version.cast<py::int_>().not_equal(py::int_(state_version))) {
        throw py::value_error("a saved " + _class_name + " of format " + py::repr(version).cast<std::string>() +
                              " cannot be read: this library reads format " + std::to_string(state_version));
    }
    // The extra 1 is the version slot: with 3 fields and 1 optional, tuples of 4 or 5 items pass.
    if (_state.size() < field_count + 1 || _state.size() > field_count + optional_fields + 1) {
        throw py::value_error("a saved " + _class_name + " has " + std::to_string(field_count) + " fields, not " +
                              std::to_string(_state.size() - 1));
    }
}

// Indexes count from 0 after the version, while the message counts from 1: index 0 reads _state[1]
// and is reported as field 1.
void SavedState::_refuse_field(std::size_t index) const {
    const py::handle field = _state[index + 1];
    throw py::type_error("field " + std::to_string(index + 1) + " of a saved " + _class_name + " cannot be a " +
                         std::string(Py_TYPE(field.ptr())->tp_name));
}

// The class comes from the object, not from `type`, so an instance of a Python subclass is rebuilt
// as that subclass.
py::tuple reduce_object(const py::object& self, const py::handle& type) {
    check_instance(self, type);
    return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"), py::make_tuple(py::type::of(self)),
                          self.attr("__getstate__")());
}

namespace {

void refuse_other_type(const py::handle& self, PyTypeObject* type) {
    if (!PyObject_TypeCheck(self.ptr(), type)) {
        throw py::type_error(std::string("__setstate__ of ") + type->tp_name + " needs a " + type->tp_name +
                             ", not " + Py_TYPE(self.ptr())->tp_name);
    }
}

void refuse_live(py::detail::value_and_holder& v_h, PyTypeObject* type) {
    if (v_h.value_ptr() != nullptr) {
        throw py::type_error(std::string(type->tp_name) +
                             " object is already initialised: __setstate__ restores only a new object");
    }
}

}  // namespace

// The type check comes first because the cast to pybind11's instance layout is valid only for such
// objects.
py::detail::value_and_holder empty_instance(const py::handle& self, const std::type_info& type) {
    const auto* info = py::detail::get_type_info(type);
    refuse_other_type(self, info->type);
    // Only the instance's own class: a base class's state would not fill a derived class's object.
    const auto& own = py::detail::all_type_info(Py_TYPE(self.ptr()));
    // A Python subclass of one registered class lists just that class and passes; one deriving
    // from two lists both and is refused.
    if (own.size() != 1 || own.front() != info) {
        throw py::type_error(std::string("__setstate__ of ") + info->type->tp_name + " cannot restore a " +
                             Py_TYPE(self.ptr())->tp_name);
    }
    auto v_h = reinterpret_cast<py::detail::instance*>(self.ptr())->get_value_and_holder(info);
    refuse_live(v_h, info->type);
    return v_h;
}

namespace {

// The enumeration's own functions that take their instance untyped; its
// constructors (__init__, __setstate__) take a new instance.
constexpr const char* untyped_methods[] = {"__repr__", "__str__", "__eq__", "__ne__", "__hash__", "__getstate__"};

void guard_enumeration(const py::object& type) {
    type.attr("__reduce__") = py::cpp_function(
        [type](const py::object& member) {
            check_instance(member, type);
            // A member of value 2 is saved as the call type(2), so no state tuple or version is
            // involved.
            return py::make_tuple(type, py::make_tuple(py::int_(member)));
        },
        py::name("__reduce__"), py::is_method(type));
    for (const char* name : untyped_methods) {
        // Taken from the type's own __dict__ before the attribute is replaced: the wrapper must
        // hold the original function, or it would call itself.
        const py::object method = type.attr("__dict__")[name];
        type.attr(name) = py::cpp_function(
            [type, method](const py::args& args) {
                check_instance(args[0], type);
                return method(*args);
            },
            py::name(name), py::is_method(type));
    }
    // pybind11 registers an enumeration's __setstate__ as a constructor, which passes over a live
    // member silently; registered under another name, it refuses one like every other class's.
    const py::object setstate = type.attr("__dict__")["__setstate__"];
    type.attr("__setstate__") = py::cpp_function(
        [type, setstate](const py::handle& member, const py::object& state) {
            auto* expected = reinterpret_cast<PyTypeObject*>(type.ptr());
            refuse_other_type(member, expected);
            auto v_h = reinterpret_cast<py::detail::instance*>(member.ptr())->get_value_and_holder();
            refuse_live(v_h, expected);
            // The original is an unbound function, so the member is passed explicitly; by now it
            // is known to hold no value.
            return setstate(member, state);
        },
        py::name("restore_state"), py::is_method(type));
    // A property keeps its result type in its signature, which the type stubs are checked against.
    const py::object name = type.attr("__dict__")["name"].attr("fget");
    type.attr("name") = py::module_::import("builtins").attr("property")(py::cpp_function(
        [type, name](const py::object& member) -> py::str {
            check_instance(member, type);
            return name(member);
        },
        py::is_method(type)));
}

}  // namespace

// Looks only one level down, at types held directly by a submodule, and recognises an enumeration
// by its __members__ attribute.
void add_enum_protocols(py::module_& module) {
    for (const auto& [name, submodule] : module.attr("__dict__").cast<py::dict>()) {
        if (!py::isinstance<py::module_>(submodule)) {
            continue;
        }
        for (const auto& [type_name, type] : submodule.attr("__dict__").cast<py::dict>()) {
            if (py::isinstance<py::type>(type) && py::hasattr(type, "__members__")) {
                guard_enumeration(py::reinterpret_borrow<py::object>(type));
            }
        }
    }
}

}  // namespace Bindings
