// A knowledge base prepared again: its individuals already hold the general inclusions that the
// earlier preparation applied (or that they received when they were made, the knowledge base
// being loaded), and the preparation applies only what is new to them.
#pragma once

#include "runtime/function.hpp"

namespace kb::absorption {

class Reapplication {
 public:
  // Taken at the start of a preparation of `kb`, before it is unloaded.
  explicit Reapplication(PyObject* kb);
  ~Reapplication();
  Reapplication(const Reapplication&) = delete;
  Reapplication& operator=(const Reapplication&) = delete;

 private:
  friend void apply_inclusions(PyObject* kb);
  friend bool entered_before(PyObject* kb, PyObject* gci);
  friend void unfold_new_entries(PyObject* kb);
  friend void propagate_restrictions_again(PyObject* kb);
  friend bool states_late(PyObject* kb);
  friend bool preparing(PyObject* kb);
  // The innermost preparation of `kb` under way on this thread, if any.
  static const Reapplication* of(PyObject* kb);
  PyObject* kb_;
  Ref individuals_;  // the ids of the individuals that hold every inclusion applied before
  Ref held_;         // those individuals, held so that no other object takes one's id meanwhile
  Ref inclusions_;   // the texts of those inclusions
  Ref entries_;      // the texts of the entries of each name's lazily unfolded axioms then
  Reapplication* outer_;
};

// Applies t_G to every individual, but for what an individual holds already: an individual of
// the knowledge base when it was last prepared (or made since) holds every inclusion of t_G then.
void apply_inclusions(PyObject* kb);

// The entries that this preparation added to the lazily unfolded axioms of a name (its
// inclusions, synonyms and definition), unfolded on every individual whose label holds the name
// or its complement: those assertions were expanded with the axioms of the earlier preparation,
// and lazy unfolding does not meet them again. So are the exclusions of disjoint names not
// posted yet for an individual, which are recorded when they are stated.
void unfold_new_entries(PyObject* kb);

// Whether an axiom stated now on `kb` comes after its expansion: the knowledge base is prepared
// and no preparation of it is under way, which would unfold the axiom's entries itself.
bool states_late(PyObject* kb);

// Whether a preparation of `kb` is under way on this thread.
bool preparing(PyObject* kb);

// The entries of `name` that `before` (as rules::unfolding_entries gave it before they were
// stated) does not hold, unfolded on every individual whose label holds the name or its
// complement: an axiom recorded when it is stated, after the expansion.
void unfold_late_entries(PyObject* kb, PyObject* name, PyObject* before);

// The universal restrictions stored on the individuals, carried on again along each edge of
// their role where the role (or a sub-role) is transitive now: a role declared transitive after
// the expansion. Each edge and restriction is carried on once, whatever runs it.
void propagate_restrictions_again(PyObject* kb);

// Whether t_G held `gci` (its text) when the preparation began: an axiom that the earlier
// preparation entered and that this one reaches again from the axioms it left in their maps.
bool entered_before(PyObject* kb, PyObject* gci);

}  // namespace kb::absorption
