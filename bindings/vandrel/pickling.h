// Pickling and copying of registered objects through a versioned state tuple:
// (state_version, field, ...). Objects held by a saved object (instruments of
// a curve, the base curve of a risk set) are saved as the Python objects they
// are, so that pickle keeps objects shared inside one pickled structure shared.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>

namespace Bindings {

// The format of every saved state; a state of another version is refused.
inline constexpr int state_version = 1;

// The fields of a saved state, read with the type each must have.
class SavedState {
public:
    // Refuses (TypeError, ValueError) anything but a tuple of state_version
    // and `field_count` fields, or up to `optional_fields` more: fields an
    // object saves only when it has them, after all others.
    SavedState(const pybind11::handle& state, std::string class_name, std::size_t field_count,
               std::size_t optional_fields = 0);

    // The number of fields.
    std::size_t size() const { return _state.size() - 1; }

    // Refuses a field of another type with TypeError.
    template <typename T>
    T get(std::size_t index) const {
        try {
            return _state[index + 1].cast<T>();
        } catch (const pybind11::cast_error&) {
            _refuse_field(index);
        }
    }

private:
    [[noreturn]] void _refuse_field(std::size_t index) const;

    pybind11::tuple _state;
    std::string _class_name;
};

// (copyreg.__newobj__, (type(self),), self.__getstate__()): pickle and copy
// build a new object with __new__ and hand it the state. `type` is the
// registered class, whose initialised instances alone can be reduced.
pybind11::tuple reduce_object(const pybind11::object& self, const pybind11::handle& type);

// The value and holder of `self` as an instance of the registered type, which
// must still be empty: __setstate__ fills only a new object (from __new__).
// Refuses an object of another type, and a live one, whose native holders
// would otherwise be left pointing at a replaced value.
pybind11::detail::value_and_holder empty_instance(const pybind11::handle& self, const std::type_info& type);

// __getstate__, __setstate__ and __reduce__ for a registered class. `save`
// turns an object into the tuple of its fields; `load` builds the object (a
// value or a shared handle) from a SavedState of `field_count` fields, and of
// up to `optional_fields` more if `save` adds them.
template <typename Class, typename... Options, typename Save, typename Load>
void def_pickle(pybind11::class_<Class, Options...>& cls, std::size_t field_count, Save save, Load load,
                std::size_t optional_fields = 0) {
    namespace py = pybind11;
    cls.def("__getstate__", [save](const Class& self) {
        return py::tuple(py::make_tuple(state_version) + py::tuple(save(self)));
    });
    // Registered under another name: pybind11 makes a function it registers as
    // __setstate__ a constructor, and constructors silently skip an object that
    // is already initialised instead of refusing it.
    cls.attr("__setstate__") = py::cpp_function(
        [load, field_count, optional_fields](const py::handle& self, const py::object& state) {
            auto v_h = empty_instance(self, typeid(Class));
            const SavedState saved(state, v_h.type->type->tp_name, field_count, optional_fields);
            py::detail::initimpl::construct<py::class_<Class, Options...>>(v_h, load(saved), false);
            if (!v_h.holder_constructed()) {
                v_h.type->init_instance(v_h.inst, nullptr);
            }
        },
        py::name("restore_state"), py::is_method(cls));
    cls.def("__reduce__", [type = py::type(cls)](const py::object& self) { return reduce_object(self, type); });
}

// __reduce__ for an abstract base class, whose own instances are never
// initialised (its subclasses save themselves): refuses them like the guard.
template <typename Class, typename... Options>
void def_unpicklable_base(pybind11::class_<Class, Options...>& cls) {
    cls.def("__reduce__", [](const Class&) -> pybind11::tuple {
        throw pybind11::type_error("an abstract base object cannot be pickled");
    });
}

// For every enumeration registered in the submodules of `module`: a
// __reduce__ to its type called with its number (without one, pickle
// protocols 0 and 1 rebuild a member through pybind11's common base class,
// whose construction aborts the process), and pybind11's own methods of
// enumerations, which take their instance as a plain object, guarded like
// every other binding.
void add_enum_protocols(pybind11::module_& module);

}  // namespace Bindings
