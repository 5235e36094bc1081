// Reads in place of the one-line accessors of the package's own classes: the text of a concept
// or an individual (`__str__` is `return self.name`), the getters of assertions, relations
// and restrictions (`get_individual` is `return self.individual`, `get_type` is
// `return self.concept.type`, ...) and an individual's `add_concept` (a label entry). Called from
// here, each costs a Python frame, and the knowledge base asks for them many times per assertion;
// reading the attributes does what the body does.
//
// A read is taken only where Python would reach that very function, still holding the code it
// had at import: `str(o)` through the class of `o` as Python looks `__str__` up, a getter also
// through the object's own namespace, where an attribute of that name would win. Anything else
// (a subclass's override, a function set on the class or on the instance, a wrapper, new code in
// the function, a class with its own attribute access) is called as before.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/ref.hpp"
#include "runtime/slots.hpp"

namespace kb::accessors {

// Takes the functions from the classes the module namespace holds now; called once, when the
// knowledge base module is made.
void capture();

// str(o) where `o`'s `__str__` is one of those functions; empty otherwise.
Ref text(PyObject* o);

namespace detail {
inline constexpr unsigned kGetterBits = 6;
inline constexpr std::size_t kGetterSlots = std::size_t{1} << kGetterBits;
// The getters' names, open-addressed by address; they are interned, alive for the process.
extern std::array<PyObject*, kGetterSlots> g_getters;
}  // namespace detail

// Whether `method` names one of the getters.
inline bool is_getter(PyObject* method) noexcept {
  for (std::size_t k = first_slot<detail::kGetterBits>(method);; ++k) {
    PyObject* name = detail::g_getters[k & (detail::kGetterSlots - 1)];
    if (name == method) return true;
    if (name == nullptr) return false;
  }
}

// o.<method>() for a getter that the read stands in for; empty (nothing called) otherwise.
Ref get(PyObject* o, PyObject* method);

// ind.add_concept(c), done here where the package's own method would run; false (nothing
// done) otherwise.
bool add_concept(PyObject* ind, PyObject* c);

}  // namespace kb::accessors
