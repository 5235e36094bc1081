// String values become integers: each distinct value gets its rank (from 1) in code-point
// order, every string feature becomes an integer feature whose range encloses the ranks, and
// the program learns which string each code stands for. Runs once per knowledge base.
#include "datatypes/datatypes.hpp"
#include "interfaces/milp.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::datatypes {

namespace {

// Dense ranks 1..m in `order`; an equal neighbour keeps the rank of its first occurrence.
long rank_strings(P self, P sorted) {
  Ref order = getattr(self, n::order);
  long rank = 0;
  Ref previous;
  for_each(sorted, [&](P current) {
    if (!previous || !equal(current, previous.get())) {
      ++rank;
      set_item(order.get(), current, new_int(rank).get());
    }
    previous = Ref::borrow(current);
  });
  return rank;
}

// Each string feature becomes an integer one in this knowledge base only: a copy takes its place,
// so that a clone or the source that shares the feature still takes string values. The copy says
// that it was one (`from_strings`), so that a ranked string given to it later is its rank.
void retype_string_features(P self, long m) {
  Ref features = getattr(self, n::concrete_features);
  Ref string_type = global_attr(n::ConcreteFeatureType, n::STRING);
  Ref integer_type = global_attr(n::ConcreteFeatureType, n::INTEGER);
  Ref copier = check(PyImport_ImportModule("copy"));
  Ref items = check(PyMapping_Items(features.get()));
  for_each(items.get(), [&](P item) {
    Ref feature = item_at(item, 1);
    if (!equal(call_method(feature.get(), n::get_type).get(), string_type.get())) return;
    Ref own = check(PyObject_CallMethod(copier.get(), "copy", "O", feature.get()));
    call_method(own.get(), n::set_type, integer_type);
    call_method(own.get(), n::set_range, new_int(0), new_int(m + 1));
    setattr(own.get(), n::from_strings, Py_True);
    set_item(features.get(), item_at(item, 0).get(), own.get());
  });
}

// The string a restriction was made with: its text, "(<op> <feature> <value>)", keeps the value
// given at construction. The operator holds no blank, but the feature's name may: the value
// begins behind the name the restriction holds.
Ref given_string(P c) {
  Ref text = str(c);
  const Py_ssize_t length = PyUnicode_GetLength(text.get());
  if (length < 0) throw_error();
  const Py_ssize_t blank = PyUnicode_FindChar(text.get(), ' ', 0, length, 1);
  if (blank == -2) throw_error();
  if (blank < 0) return {};
  Ref role = str(getattr(c, n::role).get());
  Ref lead = check(PyUnicode_Concat(role.get(), new_str(" ").get()));
  const Py_ssize_t start = blank + 1;
  const Py_ssize_t matched = PyUnicode_Tailmatch(text.get(), lead.get(), start, length, -1);
  if (matched < 0) throw_error();
  const Py_ssize_t value_start = start + PyUnicode_GetLength(lead.get());
  if (matched == 0 || value_start > length - 1) return {};
  return check(PyUnicode_Substring(text.get(), value_start, length - 1));
}

// The concept holds the rank; the program gets the code counted from 0. A restriction whose
// value is a program variable has nothing to rank and stays as it is. A value that is a rank
// already was ranked by a knowledge base that shares the concept (a clone, or its source),
// whose strings may rank otherwise: the concept takes this knowledge base's rank of the string
// it was made with, and this program learns that string.
void renumber_concepts(P self) {
  Ref order = getattr(self, n::order);
  Ref m = milp::of(self);
  Ref text_of_rank = new_dict();
  for_each(call_method(order.get(), n::items).get(), [&](P pair) {
    set_item(text_of_rank.get(), item_at(pair, 1).get(), item_at(pair, 0).get());
  });
  for_each(getattr(self, n::temp_string_concept_list).get(), [&](P c) {
    KB_ASSERT(is_instance(c, global(n::HasValueInterface).get()));
    Ref value = getattr(c, n::value);
    if (is_a(value.get(), n::Variable)) return;
    if (PyLong_Check(value.get())) {
      Ref text = given_string(c);
      Ref rank = text ? get_or_none(order.get(), text.get()) : Ref::none();
      if (is_none(rank)) {
        text = get_or_none(text_of_rank.get(), value.get());
        if (is_none(text)) return;
        rank = Ref::borrow(value.get());
      }
      setattr(c, n::value, rank);
      learn_string(m.get(), text.get(), rank.get());
      return;
    }
    Ref old_value = str(value.get());
    Ref aux = get_or_none(order.get(), old_value.get());
    setattr(c, n::value, aux);
    learn_string(m.get(), old_value.get(), aux.get());
  });
}

}  // namespace

void learn_string(P m, P text, P rank) {
  Ref code = check(PyNumber_Subtract(rank, new_int(1).get()));
  call_method(m, n::add_string_value, text, code);
}

Ref convert_strings_into_integers(P self) {
  Ref strings = getattr(self, n::temp_string_list);
  if (is_none(strings)) return {};
  Ref sorted = check(PySequence_List(strings.get()));
  check(PyList_Sort(sorted.get()));
  setattr(self, n::temp_string_list, sorted);
  if (size(sorted.get()) > 0) {
    const long m = rank_strings(self, sorted.get());
    retype_string_features(self, m);
    renumber_concepts(self);
  }
  setattr(self, n::temp_string_list, Py_None);
  setattr(self, n::temp_string_concept_list, Py_None);
  return {};
}

}  // namespace kb::datatypes
