// Each dispatcher checks the count and the types of the chosen form by assertions (skipped when
// assertions are disabled), chooses among forms of one count by type tests that always run, and
// calls the chosen implementation under its stored private name. No test reads an argument that
// was not passed: a call too short for the tests of its branch fails as a call matching no form.
#include "module/families.hpp"

#include "module/dispatch.hpp"
#include "runtime/imports.hpp"

namespace kb::families {

using namespace kb::dispatch;

namespace {

bool is_variable(PyObject* o) {
  return is_a(o, n::Variable);
}
bool is_milp(PyObject* o) {
  return is_a(o, n::MILPHelper);
}
bool is_variable_list(PyObject* o) {
  return is_list_of(o, is_variable);
}

// Instance families: self.<private>(*items); `args` holds self first.
Ref on_self(PyObject* private_name, Args args) {
  return call_private(private_name, args);
}

}  // namespace

// (new_ass) | (a, c, n) | (a, restrict)
Ref add_assertion(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2, 3}));
  switch (items.size()) {
    case 1:
      KB_ASSERT(is_a(items[0], n::Assertion));
      on_self(n::_KnowledgeBase__add_assertion_1, args);
      return {};
    case 2:
      KB_ASSERT(is_a(items[0], n::Individual) && is_a(items[1], n::Restriction));
      on_self(n::_KnowledgeBase__add_assertion_3, args);
      return {};
    case 3:
      KB_ASSERT(is_a(items[0], n::Individual) && is_a(items[1], n::Concept) &&
                is_a(items[2], n::Degree));
      on_self(n::_KnowledgeBase__add_assertion_2, args);
      return {};
    default:
      no_match();
  }
}

// (disjoint_concepts) | (c1: str, c2: str) | (c: Concept, d: Concept)
Ref add_concepts_disjoint(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2}));
  if (items.size() == 1) {
    KB_ASSERT(is_list_of(items[0], [](PyObject* o) { return is_a(o, n::Concept); }));
    on_self(n::_KnowledgeBase__add_concepts_disjoint_1, args);
    return {};
  }
  if (items.size() == 2) {
    if (is_str(items[0]) && is_str(items[1])) {
      on_self(n::_KnowledgeBase__add_concepts_disjoint_2, args);
      return {};
    }
    if (is_a(items[0], n::Concept) && is_a(items[1], n::Concept)) {
      on_self(n::_KnowledgeBase__add_concepts_disjoint_3, args);
      return {};
    }
  }
  no_match();
}

// (subsumed, subsumer) | (subsumed, subsumer, n)
Ref role_implies(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {2, 3}));
  if (items.size() == 2) {
    KB_ASSERT(is_str(items[0]) && is_str(items[1]));
    on_self(n::_KnowledgeBase__role_implies_1, args);
    return {};
  }
  if (items.size() == 3) {
    KB_ASSERT(is_str(items[0]) && is_str(items[1]) && is_number(items[2]));
    on_self(n::_KnowledgeBase__role_implies_2, args);
    return {};
  }
  no_match();
}

// () | (ind, r)
Ref solve_role_inclusion_axioms(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {0, 2}));
  if (items.empty()) {
    on_self(n::_KnowledgeBase__solve_role_inclusion_axioms_1, args);
    return {};
  }
  KB_ASSERT(is_a(items[0], n::Individual) && is_a(items[1], n::Relation));
  on_self(n::_KnowledgeBase__solve_role_inclusion_axioms_2, args);
  return {};
}

// (ind, gci) | (ind)
Ref solve_gci(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2}) && is_a(items[0], n::Individual));
  if (items.size() == 1) {
    on_self(n::_KnowledgeBase__solve_gci_2, args);
    return {};
  }
  if (items.size() == 2) {
    KB_ASSERT(is_a(items[1], n::GeneralConceptInclusion));
    on_self(n::_KnowledgeBase__solve_gci_1, args);
    return {};
  }
  no_match();
}

// (ind) | ()
Ref solve_reflexive_roles(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {0, 1}));
  if (items.empty()) {
    on_self(n::_KnowledgeBase__solve_reflexive_roles_2, args);
    return {};
  }
  KB_ASSERT(is_a(items[0], n::Individual));
  on_self(n::_KnowledgeBase__solve_reflexive_roles_1, args);
  return {};
}

// (ass) | (rel)
Ref get_correct_version_of_individual(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(items.size() == 1);
  if (items.empty()) no_match();
  if (is_a(items[0], n::Assertion)) {
    on_self(n::_KnowledgeBase__get_correct_version_of_individual_1, args);
    return {};
  }
  if (is_a(items[0], n::Relation)) {
    on_self(n::_KnowledgeBase__get_correct_version_of_individual_2, args);
    return {};
  }
  no_match();
}

// (pcd, atomic) | (tau: GeneralConceptInclusion, atomic)
Ref concept_absorption(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(items.size() == 2 && is_bool(items[1]));
  if (items.empty()) no_match();
  if (is_a(items[0], n::PrimitiveConceptDefinition)) {
    return on_self(n::_KnowledgeBase__concept_absorption_1, args);
  }
  if (is_a(items[0], n::GeneralConceptInclusion)) {
    return on_self(n::_KnowledgeBase__concept_absorption_2, args);
  }
  no_match();
}

// (tau: PrimitiveConceptDefinition) | (tau: GeneralConceptInclusion, atomic)
Ref role_absorption(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2}));
  if (items.size() == 1) {
    KB_ASSERT(is_a(items[0], n::PrimitiveConceptDefinition));
    return on_self(n::_KnowledgeBase__role_absorption_1, args);
  }
  KB_ASSERT(is_a(items[0], n::GeneralConceptInclusion) && is_bool(items[1]));
  return on_self(n::_KnowledgeBase__role_absorption_2, args);
}

// (tau: GeneralConceptInclusion, atomic) | (pcd)
Ref gci_transformation(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2}));
  if (items.size() == 1) {
    KB_ASSERT(is_a(items[0], n::PrimitiveConceptDefinition));
    return on_self(n::_KnowledgeBase__gci_transformation_2, args);
  }
  KB_ASSERT(is_a(items[0], n::GeneralConceptInclusion) && is_bool(items[1]));
  return on_self(n::_KnowledgeBase__gci_transformation_1, args);
}

// (subsumer, subsumed, n) | (subsumer, subsumed, n, p_list: dict[str, dict[str, float]])
Ref role_subsumes_bool(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {3, 4}) && is_str(items[0]) && is_str(items[1]) && is_number(items[2]));
  if (items.size() == 3) return on_self(n::_KnowledgeBase__role_subsumes_bool_1, args);
  if (items.size() == 4) {
    KB_ASSERT(is_dict_of(items[3], is_str,
                         [](PyObject* inner) { return is_dict_of(inner, is_str, is_float); }));
    return on_self(n::_KnowledgeBase__role_subsumes_bool_2, args);
  }
  no_match();
}

// (x_b, k1, k2) | (x_b, x_f, k1, k2)
Ref restrict_range(Function&, Args args) {
  const Items items = args.subspan(1);
  if (truth(global_attr(n::ConfigReader, n::DEBUG_PRINT).get())) {
    Ref tuple = check(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    for (size_t i = 0; i < items.size(); ++i) {
      PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), Py_NewRef(items[i]));
    }
    Ref text = check(PyUnicode_FromFormat("Restricting range with arguments: %S", tuple.get()));
    call(global_attr(n::Util, n::debug).get(), text);
  }
  KB_ASSERT(count_in(items, {3, 4}) && is_variable(items[0]));
  if (items.size() == 3) {
    KB_ASSERT(is_number(items[1]) && is_number(items[2]));
    on_self(n::_KnowledgeBase__restrict_range_1, args);
    return {};
  }
  KB_ASSERT(is_variable(items[1]) && is_number(items[2]) && is_number(items[3]));
  on_self(n::_KnowledgeBase__restrict_range_2, args);
  return {};
}

// () | (parent: Optional[Individual], f_name: Optional[str])
Ref get_new_individual(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {0, 2}));
  if (items.empty()) return on_self(n::_KnowledgeBase__get_new_individual_1, args);
  KB_ASSERT(is_optional(items[0], [](PyObject* o) { return is_a(o, n::Individual); }) &&
            is_optional(items[1], is_str));
  return on_self(n::_KnowledgeBase__get_new_individual_2, args);
}

// (key, pcd, pcd_dict: dict[str, set[PrimitiveConceptDefinition]]) | (key, pcd, atomic)
Ref remove_A_is_a_X(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(items.size() == 3 && is_str(items[0]) && is_a(items[1], n::PrimitiveConceptDefinition));
  if (items.size() < 3) no_match();
  if (is_bool(items[2])) {
    on_self(n::_KnowledgeBase__remove_A_is_a_X_2, args);
    return {};
  }
  const auto is_definition = [](PyObject* o) { return is_a(o, n::PrimitiveConceptDefinition); };
  if (is_dict_of(items[2], is_str, [&](PyObject* v) { return is_set_of(v, is_definition); })) {
    on_self(n::_KnowledgeBase__remove_A_is_a_X_1, args);
    return {};
  }
  no_match();
}

// (deg: Degree) | (d: float)
Ref degree_if_not_one(Function&, Args args) {
  const Items items = args.subspan(1);
  KB_ASSERT(items.size() == 1);
  if (items.empty()) no_match();
  if (is_a(items[0], n::Degree)) return on_self(n::_KnowledgeBase__degree_if_not_one_1, args);
  if (is_number(items[0])) return on_self(n::_KnowledgeBase__degree_if_not_one_2, args);
  no_match();
}

namespace lukasiewicz {

Ref call_impl(PyObject* private_name, Args items) {
  call_private_static(n::LukasiewiczSolver, private_name, items);
  return {};
}

// (x: list[Variable], z, milp) | (z, x1, x2: float, milp) | (z, x1, x2: Variable, milp)
Ref and_equation(Function&, Args items) {
  KB_ASSERT(count_in(items, {3, 4}));
  if (items.size() == 3) {
    KB_ASSERT(is_variable_list(items[0]) && is_variable(items[1]) && is_milp(items[2]));
    return call_impl(n::_LukasiewiczSolver__and_equation_1, items);
  }
  KB_ASSERT(is_variable(items[0]) && is_variable(items[1]));
  if (items.size() < 3) no_match();
  if (is_number(items[2])) {
    KB_ASSERT(is_milp(items[3]));
    return call_impl(n::_LukasiewiczSolver__and_equation_2, items);
  }
  if (is_variable(items[2])) {
    KB_ASSERT(is_milp(items[3]));
    return call_impl(n::_LukasiewiczSolver__and_equation_3, items);
  }
  no_match();
}

[[noreturn]] void invalid_and_argument() {
  raise(PyExc_ValueError, "Invalid argument type for AND operation");
}

// (z, x1, x2: Variable, milp) | (z, x1, x2: float, milp)
Ref and_geq_equation(Function&, Args items) {
  KB_ASSERT(items.size() == 4 && is_variable(items[0]) && is_variable(items[1]) &&
            is_milp(items[3]));
  if (items.size() < 3) invalid_and_argument();
  if (is_variable(items[2])) return call_impl(n::_LukasiewiczSolver__and_geq_equation_1, items);
  if (is_number(items[2])) return call_impl(n::_LukasiewiczSolver__and_geq_equation_2, items);
  invalid_and_argument();
}

}  // namespace lukasiewicz

namespace zadeh {

Ref call_impl(PyObject* private_name, Args items) {
  call_private_static(n::ZadehSolver, private_name, items);
  return {};
}

// (x: list[Variable], z, milp) | (x: list[Variable], t: Term, milp) | (z, x1, x2: float, milp)
// | (z, x1, x2: Variable, milp) | (x1, x2, milp)
Ref and_equation(Function&, Args items) {
  KB_ASSERT(count_in(items, {3, 4}));
  if (items.size() == 3) {
    KB_ASSERT(is_milp(items[2]));
    if (is_variable_list(items[0])) {
      if (is_variable(items[1])) return call_impl(n::_ZadehSolver__and_equation_1, items);
      if (is_a(items[1], n::Term)) return call_impl(n::_ZadehSolver__and_equation_2, items);
      no_match();
    }
    if (is_variable(items[0]) && is_variable(items[1])) {
      return call_impl(n::_ZadehSolver__and_equation_5, items);
    }
    no_match();
  }
  KB_ASSERT(is_variable(items[0]) && is_variable(items[1]) && is_milp(items[3]));
  if (items.size() < 3) no_match();
  if (is_variable(items[2])) return call_impl(n::_ZadehSolver__and_equation_4, items);
  if (is_number(items[2])) return call_impl(n::_ZadehSolver__and_equation_3, items);
  no_match();
}

// (z, x1, x2: Variable, milp) | (z, x1, x2: float, milp)
Ref and_geq_equation(Function&, Args items) {
  KB_ASSERT(items.size() == 4 && is_variable(items[0]) && is_variable(items[1]) &&
            is_milp(items[3]));
  if (items.size() < 3) no_match();
  if (is_variable(items[2])) return call_impl(n::_ZadehSolver__and_geq_equation_1, items);
  if (is_number(items[2])) return call_impl(n::_ZadehSolver__and_geq_equation_2, items);
  no_match();
}

// (z: Variable, x1, x2, milp) | (z: float, x1, x2, milp)
Ref zadeh_implies_equation(Function&, Args items) {
  KB_ASSERT(items.size() == 4 && is_variable(items[1]) && is_variable(items[2]) &&
            is_milp(items[3]));
  if (items.empty()) no_match();
  if (is_number(items[0])) return call_impl(n::_ZadehSolver__zadeh_implies_equation_2, items);
  if (is_variable(items[0])) return call_impl(n::_ZadehSolver__zadeh_implies_equation_1, items);
  no_match();
}

// (z, x1, x2: float, milp) | (x: list[Variable], z, milp)
Ref or_equation(Function&, Args items) {
  KB_ASSERT(count_in(items, {3, 4}));
  if (items.size() == 3) {
    KB_ASSERT(is_variable_list(items[0]) && is_variable(items[1]) && is_milp(items[2]));
    return call_impl(n::_ZadehSolver__or_equation_2, items);
  }
  KB_ASSERT(is_variable(items[0]) && is_variable(items[1]) && is_number(items[2]) &&
            is_milp(items[3]));
  return call_impl(n::_ZadehSolver__or_equation_1, items);
}

}  // namespace zadeh

namespace individual_handler {

// (ind, role_name, c: Concept, degree, kb) | (ind, role_name, ind_name: str, degree, kb)
Ref add_restriction(Function&, Args items) {
  // The concept class is imported afresh at every call, from the concept module itself.
  Ref concept_class = import_from(n::quorvant_vellix_concept_concept, n::Concept);
  KB_ASSERT(items.size() == 5 && is_a(items[0], n::Individual) && is_str(items[1]));
  if (items.size() < 5) no_match();
  const auto rest_matches = [&] {
    return is_a(items[3], n::Degree) && is_a(items[4], n::KnowledgeBase);
  };
  if (is_instance(items[2], concept_class.get()) && rest_matches()) {
    call_private_static(n::IndividualHandler, n::_IndividualHandler__add_restriction_1, items);
    return {};
  }
  if (is_str(items[2]) && rest_matches()) {
    call_private_static(n::IndividualHandler, n::_IndividualHandler__add_restriction_2, items);
    return {};
  }
  no_match();
}

}  // namespace individual_handler

}  // namespace kb::families
