// Knowledge base core: construction, registries, ABox entry, logic and shared queries.
#pragma once

#include "runtime/function.hpp"

namespace kb::core {

Ref init(Function& fn, std::span<PyObject* const> args);

}  // namespace kb::core
