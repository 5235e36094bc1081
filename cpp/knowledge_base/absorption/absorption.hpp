// Absorption and TBox preprocessing: the stored concept axioms turned into lazily unfolded
// definitions and inclusions, domain, range and synonym entries, and the general concept
// inclusions left over; and the preparation of a knowledge base that runs it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "interfaces/logic.hpp"
#include "interfaces/util.hpp"
#include "runtime/function.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"
#include "runtime/ops.hpp"

namespace kb::absorption {

using P = PyObject*;

// The preparation of a filled knowledge base, and its TBox preprocessing driver
Ref solve_kb(P self);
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

// Concept absorption
Ref concept_absorption_1(P self, P pcd, P atomic);
Ref concept_absorption_2(P self, P tau, P atomic);

// Role absorption
Ref role_absorption_1(P self, P tau);
Ref role_absorption_2(P self, P tau, P atomic);

// GCI transformation
Ref gci_transformation_1(P self, P tau, P atomic);
Ref gci_transformation_2(P self, P pcd);

// Nominal absorption
Ref nominal_absorption(P self, P conc1, P conc2, P degree);

// Synonym absorption
Ref synonym_absorption_A_is_a_B(P self, P pcd1);
Ref synonym_absorption_to_do_A_is_a_B(P self, P pcd1);

// Definition absorption
Ref definition_absorption(P self, P gci);
Ref definition_absorption_to_do(P self, P pcd);

// The names whose definition depends on the name itself, over the definitions given (a map
// from a name to its concept, or to a set of concepts when `sets`), the inclusions of the maps
// named, synonyms and disjointness.
Ref cyclic_definitions(P self, P definitions, bool sets, std::initializer_list<P> inclusion_maps);

// Leftover axioms and the whole TBox as general concept inclusions
Ref exit_condition(P self);
Ref exit_condition_C_is_a_X(P self, P gci);
Ref exit_condition_A_is_a_X(P self, P pcd);
// Whether an earlier preparation entered the axiom (A isA C or C isA D) in t_G as a leftover of
// the absorptions, where it holds on every individual already.
bool entered_as_leftover(P self, P axiom);
Ref represent_tbox_with_gcis(P self);

// Definitions kept as definitions on the absorption path, and the inclusions a definition makes
// redundant.
Ref keep_definitions(P self);
// The names whose definitions the absorption path of a knowledge base under way gave up (kept as
// their two inclusions, which are absorbed as any other): definition absorption makes none of
// them a definition again while the path runs.
class GivenUpDefinitions {
 public:
  explicit GivenUpDefinitions(P kb);
  ~GivenUpDefinitions();
  GivenUpDefinitions(const GivenUpDefinitions&) = delete;
  GivenUpDefinitions& operator=(const GivenUpDefinitions&) = delete;
  void add(P name);
  // Whether the innermost absorption path of `kb` under way on this thread gave up `name`.
  static bool holds(P kb, P name);

 private:
  P kb_;
  Ref names_;
  GivenUpDefinitions* outer_;
};
bool implied_by_definition(P pcd, P conc);
bool only_implied_inclusions(P self, P name, P conc);

// Helpers shared by the absorptions.

// The name with every name reached from it through the synonym map, itself included.
Ref synonym_class(P synonyms, P name);

// Whether a synonym of `a` (not `a` itself) has an inclusion kept for lazy unfolding: a
// definition of `a` would then be unfolded only where `a` or a synonym is asserted, never where
// the defining concept alone puts an individual in it, and that inclusion would be lost there.
bool synonym_has_inclusion(P self, P a);

// The names with an entry in `defined` whose definitions lazy unfolding cannot carry, for an
// inclusion of a synonym or a disjointness of their synonym class (preprocess.cpp).
Ref uncarried_definitions(P self, P defined);

// A degree number that compares equal to 1.0 exactly.
inline bool is_one(P number) {
  Ref one = check(PyFloat_FromDouble(1.0));
  return equal(number, one.get());
}

// Under classical logic every degree is 0 or 1: an inclusion of any degree above 0 reads as one of
// the full degree, and one of degree 0 says nothing (it can be no half of a definition or synonym).
inline bool holds_classically(P number) {
  Ref zero = check(PyFloat_FromDouble(0.0));
  return check(PyObject_RichCompareBool(number, zero.get(), Py_GT));
}

inline bool has_definition(P self, P name) {
  Ref definitions = getattr(self, n::t_definitions);
  return check(PySequence_Contains(definitions.get(), name));
}

// t == LogicOperatorType.<member>
inline bool logic_type_is(P t, P member) {
  return equal(t, global_attr(n::LogicOperatorType, member).get());
}

// A concept's type == ConceptType.<member>
inline bool is_type(P type, P member) {
  return equal(type, global_attr(n::ConceptType, member).get());
}

// The constructor of OperatorConcept that builds a conjunction (disjunction) of the type given;
// null for any other type.
inline P conjunction_constructor(P type) {
  if (is_type(type, n::AND)) return n::and_;
  if (is_type(type, n::LUKASIEWICZ_AND)) return n::lukasiewicz_and;
  if (is_type(type, n::GOEDEL_AND)) return n::goedel_and;
  return nullptr;
}

inline P disjunction_constructor(P type) {
  if (is_type(type, n::OR)) return n::or_;
  if (is_type(type, n::LUKASIEWICZ_OR)) return n::lukasiewicz_or;
  if (is_type(type, n::GOEDEL_OR)) return n::goedel_or;
  return nullptr;
}

// How a conjunction or disjunction type reads in the logic in force: the Lukasiewicz t-norm and
// bounded sum, or minimum and maximum. The Goedel and Lukasiewicz forms read the same in every
// logic; the plain ones follow the logic, and under classical logic, where every degree is 0 or
// 1, both readings agree.
enum class Reading : std::uint8_t { Lukasiewicz, MinMax, Crisp };

inline Reading reading_of(P type) {
  if (is_type(type, n::GOEDEL_AND) || is_type(type, n::GOEDEL_OR)) return Reading::MinMax;
  if (is_type(type, n::LUKASIEWICZ_AND) || is_type(type, n::LUKASIEWICZ_OR)) {
    return Reading::Lukasiewicz;
  }
  if (logic_is(n::CLASSICAL)) return Reading::Crisp;
  return logic_is(n::ZADEH) ? Reading::MinMax : Reading::Lukasiewicz;
}

// An implication type that reads C isA D as C <= D: any type but Kleene-Dienes in the full
// degree, and Zadeh's in every degree.
inline bool is_full_inclusion(P type, P number) {
  if (logic_type_is(type, n::ZADEH)) return true;
  return is_one(number) && !logic_type_is(type, n::KLEENE_DIENES);
}

// <cls>.<ctor>(*items)
inline Ref apply(P cls, P ctor, P items) {
  Ref function = global_attr(cls, ctor);
  Ref args = check(PySequence_Tuple(items));
  return check(PyObject_Call(function.get(), args.get(), nullptr));
}

// The clones of the operands of an operator concept, in order.
inline Ref operand_clones(P conc) {
  Ref result = check(PyList_New(0));
  Ref operands = getattr(conc, n::concepts);
  Ref it = check(PyObject_GetIter(operands.get()));
  while (Ref item = Ref::steal(PyIter_Next(it.get()))) {
    Ref copy = call_method(item.get(), n::clone);
    check(PyList_Append(result.get(), copy.get()));
  }
  if (PyErr_Occurred()) throw_error();
  return result;
}

// Takes the to-do inclusion `pcd` out of the set of `key` in the map `map_name` (t_inclusions or
// a to-do map) when it is still there. The partition loops walk copies, so an inclusion handed to
// a to-do absorption may already have left that map through an earlier absorption; an axiom just
// found in a map is removed with the strict removal instead.
inline void remove_if_still_stored(P self, P key, P pcd, P map_name) {
  Ref map = getattr(self, map_name);
  Ref pcds = get_or_none(map.get(), key);
  if (is_none(pcds) || !has(pcds.get(), pcd)) return;
  call_method(self, n::remove_A_is_a_X, key, pcd, map);
}

template <class... A>
void debug_trace(const char* format, A... a) {
  if (util::debug_print()) util::debug(util::text(format, a...).get());
}

// A general concept inclusion as the absorptions read it: its degree, its two concepts, the
// subsumed concept's text (its key), its implication type and the concepts' types.
struct Gci {
  P self;
  P tau;
  P atomic;
  Ref n;
  Ref c;
  Ref d;
  Ref key;
  Ref t;
  Ref type_c;
  Ref type_d;
};

inline Gci read_gci(P self, P tau, P atomic) {
  Ref degree = call_method(tau, n::get_degree);
  Ref number = call_method(degree.get(), n::get_numerical_value);
  Ref c = call_method(tau, n::get_subsumed);
  Ref d = call_method(tau, n::get_subsumer);
  Ref key = str(c.get());
  Ref t = call_method(tau, n::get_type);
  Ref type_c = getattr(c.get(), n::type);
  Ref type_d = getattr(d.get(), n::type);
  return {self,
          tau,
          atomic,
          std::move(number),
          std::move(c),
          std::move(d),
          std::move(key),
          std::move(t),
          std::move(type_c),
          std::move(type_d)};
}

// The constructors an absorption rebuilds a conjunction with: the conjunction and the
// implication of its logic; null when the pair of types is not absorbed.
struct Constructors {
  P conjunction = nullptr;
  P implication = nullptr;
};

}  // namespace kb::absorption
