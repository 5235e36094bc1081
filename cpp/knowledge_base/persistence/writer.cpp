// The statement writer: declarations, the ABox, the TBox through one of its two writers, and the
// role box, each statement handed whole to one output operation.
#include <optional>

#include "datatypes/datatypes.hpp"
#include "interfaces/util.hpp"
#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

// The key and value are held by temporaries that last only until `fn` returns, so a callback that
// wants to keep either must take its own reference.
template <class F>
void each_item(P mapping, F&& fn) {
  for_each(call_method(mapping, n::items).get(),
           [&](P pair) { fn(item_at(pair, 0).get(), item_at(pair, 1).get()); });
}

// `%S` formats an object through its `str()`, so a statement shows names, concepts and degrees as
// their own classes print them.
template <class... A>
void emit(P output, const char* format, A... a) {
  call(output, util::text(format, a...));
}

Ref degree_text(P self, P degree) {
  return call_method(self, n::degree_if_not_one, degree);
}

// A degree held by a program variable or expression names it with a colon; such statements are
// left out.
bool names_variable(const Ref& text) {
  // On a text this is a substring test, so a colon at any position counts, not just a leading one.
  Ref colon = new_str(":");
  return has(text.get(), colon.get());
}

bool feature_type_is(const Ref& type, PyObject* member) {
  return equal(type.get(), global_attr(n::ConcreteFeatureType, member).get());
}

void write_feature(P output, P feature) {
  Ref name = call_method(feature, n::get_name);
  // Written for each concrete feature whatever its type; `write_roles` skips these names among the
  // functional roles so that the statement does not appear twice. A feature whose type matches no
  // branch below gets this statement alone.
  emit(output, "(functional %S)", name.get());
  Ref type = call_method(feature, n::get_type);
  // a feature that the ranking of strings made an integer one is still written as a string
  // one: its restrictions name their strings, which an integer feature reads back as no values
  if (feature_type_is(type, n::STRING) || datatypes::is_former_string_feature(feature)) {
    emit(output, "(range %S *string*)", name.get());
  } else if (feature_type_is(type, n::INTEGER)) {
    Ref k1 = call_method(feature, n::get_k1);
    Ref k2 = call_method(feature, n::get_k2);
    emit(output, "(range %S *integer* %S %S)", name.get(), k1.get(), k2.get());
  } else if (feature_type_is(type, n::REAL)) {
    // The bounds go through a float so that a whole number still prints as a real one: a bound of
    // 0 is written as 0.0. A bound that cannot be converted raises here and ends the save.
    Ref k1 = check(PyNumber_Float(call_method(feature, n::get_k1).get()));
    Ref k2 = check(PyNumber_Float(call_method(feature, n::get_k2).get()));
    emit(output, "(range %S *real* %S %S)", name.get(), k1.get(), k2.get());
  } else if (feature_type_is(type, n::BOOLEAN)) {
    emit(output, "(range %S *boolean*)", name.get());
  }
}

// These statements come first because the later ones can refer to the concepts and modifiers they
// declare. The logic is read from the global constants, not from `self`, so it is the one in force
// at the time of the save.
void write_declarations(P self, P output) {
  Ref logic = global_attr(n::constants, n::KNOWLEDGE_BASE_SEMANTICS);
  emit(output, "(define-fuzzy-logic %S)", logic.get());
  for_each(call_method(getattr(self, n::concrete_concepts).get(), n::values).get(), [&](P c) {
    Ref name = getattr(c, n::name);
    Ref computed = call_method(c, n::compute_name);
    emit(output, "(define-fuzzy-concept %S %S)", name.get(), computed.get());
  });
  for_each(call_method(getattr(self, n::modifiers).get(), n::values).get(), [&](P m) {
    Ref computed = call_method(m, n::compute_name);
    emit(output, "(define-modifier %S %S)", m, computed.get());
  });
  for_each(call_method(getattr(self, n::concrete_features).get(), n::values).get(),
           [&](P feature) { write_feature(output, feature); });
}

void write_abox(P self, P output) {
  for_each(getattr(self, n::assertions).get(), [&](P ass) {
    Ref degree = degree_text(self, call_method(ass, n::get_lower_limit).get());
    // This leaves only the callback, so the loop goes on with the next assertion.
    if (names_variable(degree)) return;
    Ref ind = call_method(ass, n::get_individual);
    Ref c = call_method(ass, n::get_concept);
    emit(output, "(instance %S %S %S)", ind.get(), c.get(), degree.get());
  });
  for_each(call_method(getattr(self, n::individuals).get(), n::values).get(), [&](P ind) {
    Ref by_role = getattr(ind, n::role_relations);
    for_each(call_method(by_role.get(), n::values).get(), [&](P relations) {
      for_each(relations, [&](P rel) {
        Ref degree = degree_text(self, call_method(rel, n::get_degree).get());
        if (names_variable(degree)) return;
        Ref object = call_method(rel, n::get_object_individual);
        Ref role = call_method(rel, n::get_role_name);
        // The subject is the individual whose table holds the relation; the relation itself
        // supplies the object and the role.
        emit(output, "(related %S %S %S %S)", ind, object.get(), role.get(), degree.get());
      });
    });
  });
}

void write_roles(P self, P output) {
  struct Property {
    PyObject* roles;
    const char* format;
  };
  for (const Property& p : {Property{n::reflexive_roles, "(reflexive %S)"},
                            Property{n::symmetric_roles, "(symmetric %S)"},
                            Property{n::transitive_roles, "(transitive %S)"}}) {
    for_each(getattr(self, p.roles).get(), [&](P r) { emit(output, p.format, r); });
  }
  each_item(getattr(self, n::inverse_roles).get(), [&](P r, P inverses) {
    // A role may be present with None in place of a collection, which cannot be iterated and means
    // there is nothing to write.
    if (inverses == Py_None) return;
    for_each(inverses, [&](P s) { emit(output, "(inverse %S %S)", r, s); });
  });
  each_item(getattr(self, n::roles_with_parents).get(), [&](P r, P parents) {
    if (parents == Py_None) return;
    // The parents form a mapping from parent role to degree, so a role with two parents gives two
    // statements, each with its own degree.
    each_item(parents, [&](P s, P degree) {
      Ref text = degree_text(self, degree);
      emit(output, "(implies-role %S %S %S)", r, s, text.get());
    });
  });
  Ref features = getattr(self, n::concrete_features);
  for_each(getattr(self, n::functional_roles).get(), [&](P r) {
    if (!has(features.get(), r)) emit(output, "(functional %S)", r);
  });
}

void write_statements(P self, P output) {
  write_declarations(self, output);
  write_abox(self, output);
  // Exactly one form of the TBox is written: the prepared one once the flag is set, otherwise the
  // axioms as entered. Both are called as methods of `self` and finish with the disjointness,
  // domain and range statements, so those are not written again here.
  if (truth(getattr(self, n::KB_LOADED).get())) {
    call_method(self, n::save_absorbed_tbox_to_file, output);
  } else {
    call_method(self, n::save_tbox_to_file, output);
  }
  write_roles(self, output);
}

// Errors of ordinary kind are reported and the call returns; anything else (an interrupt)
// passes on.
void report_failure(P file_name) {
  // Taking the exception also clears the interpreter's error state, which must be done before the
  // message is built, as that runs Python code.
  Ref failure = Ref::steal(PyErr_GetRaisedException());
  if (!PyErr_GivenExceptionMatches(failure.get(), PyExc_Exception)) {
    // Setting the exception takes over the reference, hence `release`; the original object is
    // raised again unchanged.
    PyErr_SetRaisedException(failure.release());
    throw_error();
  }
  util::error(util::text("Error writing to the file %S: %S", file_name, failure.get()).get());
}

}  // namespace

Ref save_to_file(P self, P file_name) {
  try {
    std::optional<OpenFile> file;
    // Declared after `file`, so it is destroyed first and the bound write method is let go before
    // the file is.
    Ref output;
    if (truth(file_name)) {
      // Mode "w" empties an existing file at once, before any statement has been produced. A name
      // that is None or empty never gets here and the statements are printed instead.
      file.emplace(file_name, "w");
      output = getattr(file->get(), n::write);
    } else {
      output = builtin(n::print);
    }
    write_statements(self, output.get());
    // Closed inside the try, since buffered text may reach the disk only now and an error in that
    // is then reported like one from a write.
    if (file) file->close();
  } catch (const PyError&) {
    report_failure(file_name);
  }
  // Reached after a reported failure as well as after success, so the result does not tell the two
  // apart.
  return {};
}

}  // namespace kb::persistence
