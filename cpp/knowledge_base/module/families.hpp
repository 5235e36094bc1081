// The overload dispatchers, one per family, named after the family.
#pragma once

#include "runtime/function.hpp"

namespace kb::families {

Ref add_assertion(Function& fn, std::span<PyObject* const> args);

}  // namespace kb::families
