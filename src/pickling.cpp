/*
 * Supports pickling of bound objects: it checks a saved state tuple, describes how an object is
 * rebuilt and guards the object that receives the state. A saved tuple holds a format number first
 * and the fields after it. Unpickling creates an object without running its initialiser, and
 * __setstate__ then fills it. Enumeration members take a shorter path through their number.
 */
#include "pickling.h"

namespace py = pybind11;

namespace Bindings {

SavedState::SavedState(const py::handle& state, std::string class_name, std::size_t field_count)
    : _class_name(std::move(class_name)) {
    if (!py::isinstance<py::tuple>(state)) {
        throw py::type_error("a saved " + _class_name + " is a tuple, not " +
                             std::string(Py_TYPE(state.ptr())->tp_name));
    }
    _state = py::reinterpret_borrow<py::tuple>(state);
    // The format is checked before the field count, so a tuple of another format is reported as
    // such; an empty tuple counts as format None.
    const py::object version = _state.empty() ? py::none() : py::object(_state[0]);
    if (!py::isinstance<py::int_>(version) || version.cast<py::int_>().not_equal(py::int_(state_version))) {
        throw py::value_error("a saved " + _class_name + " of format " + py::repr(version).cast<std::string>() +
                              " cannot be read: this library reads format " + std::to_string(state_version));
    }
    if (_state.size() != field_count + 1) {
        throw py::value_error("a saved " + _class_name + " has " + std::to_string(field_count) + " fields, not " +
                              std::to_string(_state.size() - 1));
    }
}

void SavedState::_refuse_field(std::size_t index) const {
    const py::handle field = _state[index + 1];
    throw py::type_error("field " + std::to_string(index + 1) + " of a saved " + _class_name + " cannot be a " +
                         std::string(Py_TYPE(field.ptr())->tp_name));
}

py::tuple reduce_object(const py::object& self) {
    return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"), py::make_tuple(py::type::of(self)),
                          self.attr("__getstate__")());
}

py::detail::value_and_holder empty_instance(const py::handle& self, const std::type_info& type) {
    const auto* info = py::detail::get_type_info(type);
    // This must come before the cast below, which would read an unrelated object as a pybind11
    // instance; subclasses pass.
    if (!PyObject_TypeCheck(self.ptr(), info->type)) {
        throw py::type_error(std::string("__setstate__ of ") + info->type->tp_name + " needs a " +
                             info->type->tp_name + ", not " + Py_TYPE(self.ptr())->tp_name);
    }
    auto v_h = reinterpret_cast<py::detail::instance*>(self.ptr())->get_value_and_holder(info);
    // A null value pointer means no C++ object exists yet; the caller gets the empty slot to fill.
    if (v_h.value_ptr() != nullptr) {
        throw py::type_error(std::string(info->type->tp_name) +
                             " object is already initialised: __setstate__ restores only a new object");
    }
    return v_h;
}

namespace {

py::tuple reduce_member(const py::object& member) {
    return py::make_tuple(py::type::of(member), py::make_tuple(py::int_(member)));
}

}  // namespace

void define_enum_reduce(py::module_& module) {
    // Only direct submodules are searched, so their enumerations have to be registered before this
    // runs.
    for (const auto& [name, submodule] : module.attr("__dict__").cast<py::dict>()) {
        if (!py::isinstance<py::module_>(submodule)) {
            continue;
        }
        for (const auto& [type_name, type] : submodule.attr("__dict__").cast<py::dict>()) {
            if (py::isinstance<py::type>(type) && py::hasattr(type, "__members__")) {
                // is_method makes Python bind the function, so the member itself arrives as the
                // argument.
                type.attr("__reduce__") = py::cpp_function(reduce_member, py::is_method(type));
            }
        }
    }
}

}  // namespace Bindings
