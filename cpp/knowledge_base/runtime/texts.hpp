// The text of a concept or an individual without a Python frame. Their classes' `__str__` is
// `return self.name`; called from here, each call costs a frame, and the knowledge base asks for
// these texts several times per assertion. Reading `name` does what that body does.
//
// The read is taken only where `str(o)` would reach that very function, still holding the code
// it had at import, through the class of `o` as Python looks `__str__` up. Anything else (a
// subclass's own `__str__`, a function set on the class, a wrapper, new code in the function)
// is called as before.
#pragma once

#include "runtime/ref.hpp"

namespace kb::texts {

// Takes the functions from the classes the module namespace holds now; called once, when the
// knowledge base module is made.
void capture();

// str(o) where `o`'s `__str__` is one of those functions; empty otherwise.
Ref text(PyObject* o);

}  // namespace kb::texts
