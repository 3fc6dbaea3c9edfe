#include "error_notes.h"

#include <exception>
#include <string>

#include <pybind11/pybind11.h>

#include "core/errors.h"

namespace py = pybind11;

namespace Bindings {

namespace {

// Adds the note to the Python exception being raised. The module must load
// under other interpreter versions far enough to refuse them with its own
// message, so it uses no interface newer than theirs (as PyErr_GetRaisedException is).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void add_note(const std::string& note) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* text = PyUnicode_DecodeUTF8(note.data(), static_cast<Py_ssize_t>(note.size()), "replace");
    PyObject* added = text ? PyObject_CallMethod(value, "add_note", "O", text) : nullptr;
    if (!added) {
        PyErr_Clear();  // the exception itself matters more than its note
    }
    Py_XDECREF(added);
    Py_XDECREF(text);
    PyErr_Restore(type, value, traceback);
}
#pragma GCC diagnostic pop

void raise_unknown(const std::string& text) {
    PyErr_SetString(PyExc_RuntimeError, "Caught an unknown exception!");
    add_note(text);
}

void translate(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::string& text) {
        raise_unknown(text);
    } catch (const char* text) {
        raise_unknown(text);
    } catch (const Errors::Explained& explained) {
        py::detail::translate_exception(failure);
        add_note(explained.reason());
    }
}

}  // namespace

void register_error_notes() { py::register_local_exception_translator(translate); }

}  // namespace Bindings
