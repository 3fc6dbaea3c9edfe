// Pickling support shared by every registered type.
#pragma once

#include <pybind11/pybind11.h>

namespace Bindings {

// Gives every class and enumeration registered in the submodules of `module`
// a __reduce__. Without one, pickle protocols 0 and 1 rebuild an object
// through pybind11's common base class, whose construction aborts the
// process. An enumeration member reduces to its type called with its number;
// objects of the other classes cannot be pickled yet and say so.
void define_reduce(pybind11::module_& module);

}  // namespace Bindings
