// TBox intake and axiom store.
#pragma once

#include "runtime/function.hpp"

namespace kb::tbox {

using P = PyObject*;

// Acyclicity of the TBox
Ref get_A_t_C(P self);
Ref add_tinc_links(P self, P g, P A_t_C, P use_tdr);
Ref add_tdef_links(P self, P g, P A_t_C, P use_tdr);
Ref add_tdr_links(P self, P g, P A_t_C, P used_roles, P v);
Ref is_tbox_acyclic(P self);

}  // namespace kb::tbox
