// The package's configuration reader and reports: ConfigReader switches and Util, read from the
// module's namespace at every use.
#pragma once

#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/imports.hpp"
#include "runtime/names.hpp"

namespace kb::util {

// ConfigReader.DEBUG_PRINT: traces are built only when it is on.
inline bool debug_print() {
  return truth(global_attr(n::ConfigReader, n::DEBUG_PRINT).get());
}

inline void debug(PyObject* text) {
  call(global_attr(n::Util, n::debug).get(), text);
}
inline void warning(PyObject* text) {
  call(global_attr(n::Util, n::warning).get(), text);
}
inline void error(PyObject* text) {
  call(global_attr(n::Util, n::error).get(), text);
}

// util.finite(value, what): a NaN or an infinite number given for `what` (a finished text) is
// refused with a ValueError in the package's own words; anything else passes.
inline void finite(PyObject* value, PyObject* what) {
  call(import_from(n::quorvant_vellix_util_util, n::finite).get(), value, what);
}

// The number given for `what` as util.real_number reads it (an int or a float), for a caller
// that stores it: a number of another class (numpy's, a decimal, a fraction) would reach the
// program's builders as what they take for no number, and a text is none.
inline Ref finite_number(PyObject* value, PyObject* what) {
  return call(import_from(n::quorvant_vellix_util_util, n::real_number).get(), value, what);
}

// One debug line: constants.SEPARATOR, the heading, constants.SEPARATOR (callers test
// debug_print first).
inline void banner(const char* heading) {
  Ref separator = global_attr(n::constants, n::SEPARATOR);
  debug(check(PyUnicode_FromFormat("%S%s%S", separator.get(), heading, separator.get())).get());
}

// A report text from a format in the manner of PyUnicode_FromFormat (%S is str() of an object).
template <class... A>
Ref text(const char* format, A... a) {
  return check(PyUnicode_FromFormat(format, a...));
}

}  // namespace kb::util
