// The TBox statements: the prepared TBox (primitive inclusions, definitions, synonyms, general
// inclusions), the TBox as it was entered (with its synonyms, which intake holds nowhere else),
// and the disjointness, domain and range statements that both end with.
#include "interfaces/util.hpp"
#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

template <class F>
void each_entry(P mapping, F&& fn) {
  for_each(call_method(mapping, n::items).get(),
           [&](P pair) { fn(item_at(pair, 0).get(), item_at(pair, 1).get()); });
}

template <class... A>
void emit(P output, const char* format, A... a) {
  call(output, util::text(format, a...));
}

const char* implication_keyword(P axiom) {
  struct Keyword {
    PyObject* type;
    const char* text;
  };
  for (const Keyword& k : {Keyword{n::LUKASIEWICZ, "l-implies"}, Keyword{n::GOEDEL, "g-implies"},
                           Keyword{n::KLEENE_DIENES, "kd-implies"}, Keyword{n::ZADEH, "implies"}}) {
    Ref type = call_method(axiom, n::get_type);
    if (equal(type.get(), global_attr(n::LogicOperatorType, k.type).get())) return k.text;
  }
  // No keyword reads back as this inclusion: fail rather than write a statement that means
  // something else.
  raise_bare(PyExc_ValueError);
}

Ref implication_degree(P self, P degree) {
  Ref raw = call_method(self, n::degree_if_not_one, degree);
  return call_method(raw.get(), n::strip);
}

// "(keyword C D degree)", the degree left out where its text is empty.
void emit_implication(P output, const char* keyword, P c, P d, const Ref& degree) {
  if (size(degree.get()) != 0) {
    emit(output, "(%s %S %S %S)", keyword, c, d, degree.get());
  } else {
    emit(output, "(%s %S %S)", keyword, c, d);
  }
}

// The plain statement reads back as a Lukasiewicz inclusion, the type that intake keeps every
// inclusion of full degree as unless it is a Kleene-Dienes one; at full degree the Goedel and
// Zadeh implications say the same, that A is no more than C. Every other inclusion is written as
// an implication statement, so that its type is not lost.
void write_primitive_inclusions(P self, P output, P by_name) {
  Ref one = new_float(1.0);
  Ref lukasiewicz = global_attr(n::LogicOperatorType, n::LUKASIEWICZ);
  Ref kleene_dienes = global_attr(n::LogicOperatorType, n::KLEENE_DIENES);
  each_entry(by_name, [&](P a, P definitions) {
    for_each(definitions, [&](P pcd) {
      Ref c = call_method(pcd, n::get_definition);
      Ref degree = call_method(pcd, n::get_degree);
      Ref type = call_method(pcd, n::get_type);
      const bool full = equal(degree.get(), one.get());
      const bool plain =
          equal(type.get(), lukasiewicz.get()) || (full && !equal(type.get(), kleene_dienes.get()));
      if (!plain) {
        emit_implication(output, implication_keyword(pcd), a, c.get(),
                         implication_degree(self, degree.get()));
      } else if (full) {
        emit(output, "(define-primitive-concept %S %S)", a, c.get());
      } else {
        emit(output, "(define-primitive-concept %S %S %S)", a, c.get(), degree.get());
      }
    });
  });
}

void write_inclusion(P self, P output, P gci) {
  Ref degree = implication_degree(self, call_method(gci, n::get_degree).get());
  const char* keyword = implication_keyword(gci);
  Ref c = call_method(gci, n::get_subsumed);
  Ref d = call_method(gci, n::get_subsumer);
  emit_implication(output, keyword, c.get(), d.get(), degree);
}

void write_inclusion_sets(P self, P output, P by_subsumed) {
  for_each(call_method(by_subsumed, n::values).get(),
           [&](P gcis) { for_each(gcis, [&](P gci) { write_inclusion(self, output, gci); }); });
}

// A pair is written once, the smaller name first. A pair recorded under one name only (the
// two-name form of add_concepts_disjoint) is written too, at that name's entry.
void write_disjoints(P output, P disjoints) {
  each_entry(disjoints, [&](P a, P names) {
    for_each(names, [&](P b) {
      if (check(PyObject_RichCompareBool(a, b, Py_LT))) {
        emit(output, "(disjoint %S %S)", a, b);
        return;
      }
      if (!check(PyObject_RichCompareBool(b, a, Py_LT))) return;
      Ref reverse = get_or_none(disjoints, b);
      if (is_none(reverse) || !has(reverse.get(), a)) emit(output, "(disjoint %S %S)", b, a);
    });
  });
}

// A name stated equal to another (a synonym, or a definition by an atomic concept) is held
// as a synonym from the statement on, before and after preparation alike.
void write_synonyms(P output, P synonyms) {
  each_entry(synonyms, [&](P a, P names) {
    for_each(names, [&](P b) { emit(output, "(equivalent-concepts %S %S)", a, b); });
  });
}

void write_role_axioms(P output, P by_role, const char* format) {
  each_entry(by_role, [&](P role, P concepts) {
    for_each(concepts, [&](P c) { emit(output, format, role, c); });
  });
}

}  // namespace

Ref save_absorbed_tbox_to_file(P self, P output) {
  write_primitive_inclusions(self, output, getattr(self, n::t_inclusions).get());
  each_entry(getattr(self, n::t_definitions).get(),
             [&](P a, P c) { emit(output, "(equivalent-concepts %S %S)", a, c); });
  write_synonyms(output, getattr(self, n::t_synonyms).get());
  for_each(getattr(self, n::t_G).get(), [&](P gci) { write_inclusion(self, output, gci); });
  call_method(self, n::save_tbox_common_part_to_file, output);
  return {};
}

Ref save_tbox_to_file(P self, P output) {
  each_entry(getattr(self, n::axioms_A_equiv_C).get(), [&](P a, P concepts) {
    for_each(concepts, [&](P c) { emit(output, "(define-concept %S %S)", a, c); });
  });
  write_primitive_inclusions(self, output, getattr(self, n::axioms_A_is_a_B).get());
  write_primitive_inclusions(self, output, getattr(self, n::axioms_A_is_a_C).get());
  write_inclusion_sets(self, output, getattr(self, n::axioms_C_is_a_D).get());
  write_inclusion_sets(self, output, getattr(self, n::axioms_C_is_a_A).get());
  for_each(getattr(self, n::axioms_C_equiv_D).get(), [&](P equivalence) {
    Ref c1 = call_method(equivalence, n::get_c1);
    Ref c2 = call_method(equivalence, n::get_c2);
    emit(output, "(equivalent-concepts %S %S)", c1.get(), c2.get());
  });
  write_synonyms(output, getattr(self, n::t_synonyms).get());
  call_method(self, n::save_tbox_common_part_to_file, output);
  return {};
}

Ref save_tbox_common_part_to_file(P self, P output) {
  write_disjoints(output, getattr(self, n::t_disjoints).get());
  write_role_axioms(output, getattr(self, n::domain_restrictions).get(), "(domain %S %S)");
  write_role_axioms(output, getattr(self, n::range_restrictions).get(), "(range %S %S)");
  return {};
}

}  // namespace kb::persistence
