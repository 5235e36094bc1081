// Class bodies built from the method tables.
#pragma once

#include "module/table.hpp"

namespace kb::module {

inline constexpr const char* kModuleName = "quorvant.vellix.knowledge_base";

// Runs the body of one class statement: a new namespace holding __module__, __qualname__ and
// the function objects of `spec` in definition order. `cell`, when given, is the __class__ cell
// that the functions of the body share. `lineno` numbers the function objects in definition
// order across the module; each object takes the next number as its first line.
Ref class_body(const ClassSpec& spec, PyObject* cell, int& lineno);

}  // namespace kb::module
