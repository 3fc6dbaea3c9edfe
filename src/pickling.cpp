#include "pickling.h"

#include <string>

namespace py = pybind11;

namespace Bindings {

namespace {

bool is_enumeration(const py::handle& type) { return py::hasattr(type, "__members__"); }

py::tuple reduce_member(const py::object& member) {
    return py::make_tuple(py::type::of(member), py::make_tuple(py::int_(member)));
}

py::tuple refuse_pickling(const py::object& self) {
    throw py::type_error("cannot pickle '" + std::string(Py_TYPE(self.ptr())->tp_name) + "' object");
}

}  // namespace

void define_reduce(py::module_& module) {
    for (const auto& [name, submodule] : module.attr("__dict__").cast<py::dict>()) {
        if (!py::isinstance<py::module_>(submodule)) {
            continue;
        }
        for (const auto& [type_name, type] : submodule.attr("__dict__").cast<py::dict>()) {
            if (!py::isinstance<py::type>(type) || !py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(type.ptr()))) {
                continue;
            }
            auto reduce = is_enumeration(type) ? py::cpp_function(reduce_member, py::is_method(type))
                                               : py::cpp_function(refuse_pickling, py::is_method(type));
            type.attr("__reduce__") = reduce;
        }
    }
}

}  // namespace Bindings
