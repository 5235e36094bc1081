// Absorption and TBox preprocessing: the stored concept axioms turned into lazily unfolded
// definitions and inclusions, domain, range and synonym entries, and the general concept
// inclusions left over.
#pragma once

#include "runtime/function.hpp"

namespace kb::absorption {

using P = PyObject*;

// The preprocessing driver
Ref preprocess_tbox(P self);
Ref is_lazy_unfoldable(P self);

// One pass of the transformation loop
Ref gci_transformations_A_is_a_C(P self);
Ref gci_transformations_C_is_a_A(P self);
Ref gci_transformations_C_is_a_D(P self);

// The partition loops
Ref partition_loop_A_is_a_B(P self);
Ref partition_loop_to_do_A_is_a_B(P self);
Ref partition_loop_A_is_a_C(P self);
Ref partition_loop_to_do_A_is_a_C(P self);
Ref partition_loop_C_is_a_A(P self);
Ref partition_loop_C_is_a_D(P self);

}  // namespace kb::absorption
