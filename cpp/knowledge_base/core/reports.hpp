// Reports shared by the registries and the role kinds.
#pragma once

#include "interfaces/util.hpp"

namespace kb::core {

inline void warn_concept_and_role(PyObject* name) {
  util::warning(util::text("Warning: %S is the name of both a concept and a role.", name).get());
}

inline void report_concrete_and_abstract(PyObject* role) {
  util::error(util::text("Error: Role %S cannot be concrete and abstract.", role).get());
}

}  // namespace kb::core
