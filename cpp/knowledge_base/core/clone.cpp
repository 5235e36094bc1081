// Cloning with and without the ABox: a fixed copy depth per attribute. Containers are copied
// down to the containers that reasoning writes in place; their elements are shared with the
// source.
#include "core/core.hpp"
#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/ops.hpp"

namespace kb::core {

namespace {

enum class Copy {
  Same,              // the source's value itself
  Set,               // set(value)
  List,              // list(value)
  Dict,              // dict(value)
  DictOfCopies,      // {k: a copy of v}: each list, set or dict value copied, any other shared
  DictOfSets,        // {k: set(v)}
  DictOfLists,       // {k: list(v)}
  DictOfSortedSets,  // {k: SortedSet(v)}
  DictOfClones,      // {k: v.clone()}
  PendingList,       // list(value), or the constructor's list once the source is done with it
  DisplaySettings,   // the new program keeps a clone of the source's show_vars
  Program,           // milp.clone()
};

struct Step {
  PyObject* const* name;
  Copy copy;
};

const Step kWithoutABox[] = {
    {&n::t_box_information, Copy::Same},
    {&n::ABOX_EXPANDED, Copy::Same},
    {&n::abstract_roles, Copy::Set},
    {&n::acyclic_tbox, Copy::Same},
    {&n::atomic_concepts, Copy::Dict},
    {&n::axioms_A_equiv_C, Copy::DictOfSets},
    {&n::axioms_A_is_a_B, Copy::DictOfSets},
    {&n::axioms_A_is_a_C, Copy::DictOfSets},
    {&n::axioms_C_equiv_D, Copy::List},
    {&n::axioms_C_is_a_A, Copy::DictOfSets},
    {&n::axioms_C_is_a_D, Copy::DictOfSets},
    {&n::blocking_dynamic, Copy::Same},
    {&n::blocking_type, Copy::Same},
    {&n::CLASSIFIED, Copy::Same},
    {&n::tmp_features, Copy::List},
    {&n::truth_constants, Copy::Dict},
    {&n::concrete_concepts, Copy::Dict},
    {&n::concrete_features, Copy::Dict},
    {&n::concrete_fuzzy_concepts, Copy::Same},
    {&n::concrete_roles, Copy::Set},
    {&n::domain_restrictions, Copy::DictOfSets},
    {&n::functional_roles, Copy::Set},
    {&n::fuzzy_numbers, Copy::Dict},
    {&n::inverse_functional_roles, Copy::Set},
    {&n::inverse_roles, Copy::DictOfCopies},
    {&n::KB_LOADED, Copy::Same},
    {&n::KB_UNSAT, Copy::Same},
    {&n::language, Copy::Same},
    {&n::lazy_unfondable, Copy::Same},
    {&n::show_vars, Copy::DisplaySettings},
    {&n::modifiers, Copy::Dict},
    {&n::number_of_concepts, Copy::Dict},
    {&n::number_of_roles, Copy::Dict},
    {&n::order, Copy::Dict},
    {&n::range_restrictions, Copy::DictOfSets},
    {&n::reflexive_roles, Copy::Set},
    {&n::roles_with_all_parents, Copy::DictOfCopies},
    {&n::roles_with_parents, Copy::DictOfCopies},
    {&n::roles_with_trans_children, Copy::DictOfCopies},
    {&n::rule_acyclic_tbox, Copy::Same},
    {&n::show_language, Copy::Same},
    {&n::similarity_relations, Copy::Set},
    {&n::subsumption_flags, Copy::Dict},
    {&n::symmetric_roles, Copy::Set},
    {&n::t_definitions, Copy::Dict},
    {&n::t_disjoints, Copy::DictOfCopies},
    {&n::temp_relations_list, Copy::DictOfLists},
    {&n::t_G, Copy::List},
    {&n::t_inclusions, Copy::DictOfSets},
    {&n::transitive_roles, Copy::Set},
    {&n::t_synonyms, Copy::DictOfCopies},
    // string values still waiting to be ranked: without them a copy would reason with raw texts
    {&n::temp_string_concept_list, Copy::PendingList},
    {&n::temp_string_list, Copy::PendingList},
};

const Step kABox[] = {
    {&n::assertions, Copy::List},
    // The marks of the assertions processed go with the program that holds their rows: a copy
    // without the ABox starts an empty program, where a mark would pass over the assertion of a
    // new individual that reasoning names as it named one of the source's (i1, say).
    {&n::processed_assertions, Copy::Set},
    // Likewise the exclusions between disjoint names posted per individual: marked posted in a
    // copy without the ABox, a:B restated there would never meet its exclusion with a:C.
    {&n::disjoint_variables, Copy::DictOfCopies},
    // and the propagations of universal restrictions along transitive roles, keyed by the texts
    // of edge and restriction: marked in a copy without the ABox, the copy's own edge of that
    // text never carried the restriction on
    {&n::applied_trans_role_rules, Copy::List},
    // and the queues of existential and value assertions still to expand, left by a pass cut
    // short: they name the source's individuals, which a copy without the ABox does not hold, so
    // that its expansion gave the source's individuals the fillers, and the copy's own
    // assertion of the same text, marked processed with them, none
    {&n::exist_assertions, Copy::List},
    {&n::positive_concrete_value_assertions, Copy::List},
    // The index of created individuals by concept holds the source's fillers: in a copy without
    // the ABox they were blocking candidates that no expansion of the copy's grows or unblocks,
    // so that a filler of the copy's own stood blocked by one of the source's that it never met
    {&n::concept_individual_list, Copy::DictOfSortedSets},
    {&n::individuals, Copy::DictOfClones},
    {&n::labels_with_nodes, Copy::DictOfSets},
    {&n::milp, Copy::Program},
    {&n::blocked_assertions, Copy::DictOfLists},
    {&n::blocked_exist_assertions, Copy::DictOfLists},
    {&n::directly_blocked_children, Copy::DictOfCopies},
    {&n::num_defined_concepts, Copy::Same},
    {&n::num_defined_individuals, Copy::Same},
    {&n::r_successors, Copy::DictOfCopies},
    {&n::x_prime_individuals, Copy::DictOfCopies},
    {&n::y_prime_individuals, Copy::DictOfCopies},
    {&n::max_depth, Copy::Same},
    {&n::num_assertions, Copy::Same},
    {&n::num_relations, Copy::Same},
    {&n::old_01_variables, Copy::Same},
    {&n::old_binary_variables, Copy::Same},
    {&n::rules_applied, Copy::Dict},
};

PyObject* type_object(PyTypeObject& type) {
  return reinterpret_cast<PyObject*>(&type);
}

// A new dict with the same keys, each value passed through `inner`; read through items().
template <class Inner>
Ref map_values(PyObject* source, Inner&& inner) {
  Ref items = call_method(source, n::items);
  Ref result = new_dict();
  for_each(items.get(), [&](PyObject* pair) {
    Ref key = item_at(pair, 0);
    Ref value = item_at(pair, 1);
    dict_set(result.get(), key.get(), inner(value.get()).get());
  });
  return result;
}

// copy.copy: a shallow copy of an object of any class, of its own class.
Ref shallow_copy_function() {
  return check(PyObject_GetAttrString(check(PyImport_ImportModule("copy")).get(), "copy"));
}

Ref copied(PyObject* value, Copy copy) {
  switch (copy) {
    case Copy::Same:
      return Ref::borrow(value);
    case Copy::Set:
      return call(type_object(PySet_Type), value);
    case Copy::List:
    case Copy::PendingList:
      return call(type_object(PyList_Type), value);
    case Copy::Dict:
      return call(type_object(PyDict_Type), value);
    case Copy::DictOfCopies: {
      // the writers of these maps add to an inner container in place: shared, a write to the
      // copy would show in the source
      Ref copy_of = shallow_copy_function();
      return map_values(value, [&](PyObject* v) {
        if (!PyList_Check(v) && !PyAnySet_Check(v) && !PyDict_Check(v)) return Ref::borrow(v);
        return call(copy_of.get(), v);  // of its own class
      });
    }
    case Copy::DictOfSets:
      return map_values(value, [](PyObject* v) { return call(type_object(PySet_Type), v); });
    case Copy::DictOfLists:
      return map_values(value, [](PyObject* v) { return call(type_object(PyList_Type), v); });
    case Copy::DictOfSortedSets: {
      Ref sorted_set = global(n::SortedSet);
      return map_values(value, [&](PyObject* v) { return call(sorted_set.get(), v); });
    }
    case Copy::DictOfClones:
      return map_values(value, [](PyObject* v) { return call_method(v, n::clone); });
    case Copy::DisplaySettings:
    case Copy::Program:
      return call_method(value, n::clone);
  }
  return Ref::borrow(value);
}

void copy_steps(PyObject* source, PyObject* target, std::span<const Step> steps) {
  for (const Step& step : steps) {
    if (step.copy == Copy::DisplaySettings) {
      Ref show_vars = getattr(getattr(source, n::milp).get(), n::show_vars);
      Ref program = getattr(target, n::milp);
      setattr(program.get(), n::show_vars, copied(show_vars.get(), step.copy));
      continue;
    }
    Ref value = getattr(source, *step.name);
    if (step.copy == Copy::PendingList && value.get() == Py_None) continue;
    setattr(target, *step.name, copied(value.get(), step.copy));
  }
}

// The copy's individuals are clones that still share the source's role assertions, and those
// name the source's individuals: reasoning on the copy would add the edges it derives (inverse,
// symmetric, parent-role copies) to the source's individuals. Each copied individual gets its
// own relations, to the copy's individual of the same name.
void relink_relations(P copy) {
  Ref individuals = getattr(copy, n::individuals);
  Ref relation_class = global(n::Relation);
  Ref values = call_method(individuals.get(), n::values);
  for_each(values.get(), [&](P ind) {
    Ref role_relations = getattr(ind, n::role_relations);
    Ref items = call_method(role_relations.get(), n::items);
    for_each(items.get(), [&](P pair) {
      Ref relinked = new_list();
      for_each(item_at(pair, 1).get(), [&](P r) {
        Ref object = call_method(r, n::get_object_individual);
        Ref role = call_method(r, n::get_role_name);
        Ref degree = call_method(r, n::get_degree);
        Ref rel = call(relation_class.get(), role, ind, registered(individuals.get(), object.get()),
                       degree);
        append(relinked.get(), rel.get());
      });
      set_item(role_relations.get(), item_at(pair, 0).get(), relinked.get());
    });
  });
}

// The assertions still waiting in the copied queues (a pass cut short, an existential or a value
// restriction queued, an assertion parked at a blocked individual) are the source's objects and
// name the source's individuals: expanded by the copy, they would add its edges to the source's
// individuals and test their blocking instead of the copy's. Each one that names an individual
// the copy holds under that name is replaced by a copy of it naming the copy's.
void relink_pending_assertions(P copy) {
  Ref individuals = getattr(copy, n::individuals);
  Ref copy_of = shallow_copy_function();
  Ref assertion_class = global(n::Assertion);
  auto relink = [&](P queue) {
    for (Py_ssize_t i = 0; i < size(queue); ++i) {
      Ref ass = item_at(queue, i);
      if (!is_instance(ass.get(), assertion_class.get())) continue;
      Ref ind = call_method(ass.get(), n::get_individual);
      Ref in_copy = registered(individuals.get(), ind.get());
      if (in_copy.get() == ind.get()) continue;
      Ref own = call(copy_of.get(), ass);
      call_method(own.get(), n::set_individual, in_copy);
      Ref index = check(PyLong_FromSsize_t(i));
      set_item(queue, index.get(), own.get());
    }
  };
  for (PyObject* const* name :
       {&n::assertions, &n::exist_assertions, &n::positive_concrete_value_assertions}) {
    relink(getattr(copy, *name).get());
  }
  for (PyObject* const* name : {&n::blocked_assertions, &n::blocked_exist_assertions}) {
    // the queues as they are now: relinking runs Python code, which may change the table
    Ref values = check(PySequence_List(call_method(getattr(copy, *name).get(), n::values).get()));
    for_each(values.get(), [&](P queue) { relink(queue); });
  }
  // The negated value restrictions recorded on each individual are read again by every later
  // solve, which points them at the individual registered under their name, and a merge moves
  // them to its survivor: shared, either knowledge base would point the other's at its own
  // individuals, and the other would then encode them on the wrong individual.
  Ref copied = check(PySequence_List(call_method(individuals.get(), n::values).get()));
  for_each(copied.get(), [&](P ind) {
    Ref restrictions = getattr(ind, n::concrete_role_restrictions);
    Ref lists = check(PySequence_List(call_method(restrictions.get(), n::values).get()));
    for_each(lists.get(), [&](P queue) { relink(queue); });
  });
}

// The copied created individuals still name the source's as their parents, the copied
// representatives the source's individuals, and the index of created individuals by concept
// holds the source's: the copy's blocking tests would compare its labels with the source's,
// read the source's blocks, and (testing a source's ancestor) decide blocks on the source's
// individuals; a representative found again would take the copy's assertions to the source.
// Each of them becomes the copy's individual of the same name where the copy holds one.
void relink_individuals(P copy) {
  Ref individuals = getattr(copy, n::individuals);
  Ref created = global(n::CreatedIndividual);
  auto in_copy = [&](P ind) { return registered(individuals.get(), ind); };
  Ref copy_of = shallow_copy_function();
  Ref values = check(PySequence_List(call_method(individuals.get(), n::values).get()));
  for_each(values.get(), [&](P ind) {
    // read from the instance dict: a container never read is not made here
    Ref own = getattr(ind, n::dunder_dict);
    Ref parent = get_or_none(own.get(), n::parent);
    if (!is_none(parent)) setattr(ind, n::parent, in_copy(parent.get()).get());
    Ref records = get_or_none(own.get(), n::representatives);
    if (is_none(records)) return;
    for (Py_ssize_t i = 0; i < size(records.get()); ++i) {
      Ref record = call(copy_of.get(), item_at(records.get(), i));
      Ref represented = getattr(record.get(), n::ind);
      setattr(record.get(), n::ind, in_copy(represented.get()).get());
      Ref index = check(PyLong_FromSsize_t(i));
      set_item(records.get(), index.get(), record.get());
    }
  });
  Ref by_concept = getattr(copy, n::concept_individual_list);
  Ref sorted_set = global(n::SortedSet);
  Ref items = check(PySequence_List(call_method(by_concept.get(), n::items).get()));
  for_each(items.get(), [&](P pair) {
    Ref members = new_list();
    for_each(item_at(pair, 1).get(), [&](P ind) {
      Ref own = in_copy(ind);
      append(members.get(), is_instance(own.get(), created.get()) ? own.get() : ind);
    });
    set_item(by_concept.get(), item_at(pair, 0).get(), call(sorted_set.get(), members).get());
  });
}

// Crisp concepts and roles belong to the TBox, though the program records them: the copy's new
// program is told each of them again, through its own methods.
void declare_crisp_again(P self, P copy) {
  Ref source = milp::of(self);
  Ref target = milp::of(copy);
  const std::pair<PyObject*, PyObject*> kinds[] = {{n::crisp_concepts, n::add_crisp_concept},
                                                   {n::crisp_roles, n::add_crisp_role}};
  for (const auto& [held, declare] : kinds) {
    // a list first: a declaration runs Python, which may change the source's set meanwhile
    Ref names = check(PySequence_List(getattr(source.get(), held).get()));
    for_each(names.get(), [&](P name) { call_method(target.get(), declare, name); });
  }
}

// The knowledge bases that share inclusion objects with another (a source and its copies), for
// the process: a weak reference to each, under the number of its identity, since a knowledge
// base may compare and hash as it likes (or not at all). An entry leaves with its knowledge base;
// the registry is held for the process, as the import system holds its class.
PyObject* sharing_registry() {
  static PyObject* registry = nullptr;
  if (!registry) registry = check(PyDict_New()).release();
  return registry;
}

// The weak reference's callback, bound to the key of its entry.
PyObject* forget_sharing(PyObject* key, PyObject* weak) {
  PyObject* held = PyDict_GetItemWithError(sharing_registry(), key);
  if (held == weak && PyDict_DelItem(sharing_registry(), key) < 0) return nullptr;
  if (!held && PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef g_forget_sharing = {"forget_sharing", forget_sharing, METH_O,
                                "forget_sharing(ref): the entry of a knowledge base gone."};

}  // namespace

bool shares_inclusions(P kb) {
  Ref key = check(PyLong_FromVoidPtr(kb));
  PyObject* held = PyDict_GetItemWithError(sharing_registry(), key.get());
  if (!held) {
    if (PyErr_Occurred()) throw_error();
    return false;
  }
  PyObject* raw = nullptr;
  check(PyWeakref_GetRef(held, &raw));
  const Ref referent = Ref::steal(raw);
  return referent.get() == kb;
}

void mark_sharing(P kb) {
  if (shares_inclusions(kb)) return;
  Ref key = check(PyLong_FromVoidPtr(kb));
  Ref callback = check(PyCFunction_New(&g_forget_sharing, key.get()));
  Ref weak = check(PyWeakref_NewRef(kb, callback.get()));
  check(PyDict_SetItem(sharing_registry(), key.get(), weak.get()));
}

Ref clone_without_abox(P self) {
  Ref copy = call(global(n::KnowledgeBase).get());
  copy_steps(self, copy.get(), kWithoutABox);
  declare_crisp_again(self, copy.get());
  mark_sharing(self);
  mark_sharing(copy.get());
  return copy;
}

Ref clone(P self) {
  Ref copy = call_method(self, n::clone_without_abox);
  copy_steps(self, copy.get(), kABox);
  relink_relations(copy.get());
  relink_individuals(copy.get());
  relink_pending_assertions(copy.get());
  return copy;
}

}  // namespace kb::core
