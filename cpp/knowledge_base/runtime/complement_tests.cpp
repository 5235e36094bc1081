#include "runtime/complement_tests.hpp"

#include <array>
#include <cstdint>

#include "runtime/call.hpp"
#include "runtime/globals.hpp"
#include "runtime/names.hpp"

namespace kb::complement_tests {

namespace {

struct Test {
  PyObject* const* name;         // OperatorConcept.<name>
  PyObject* const* kind;         // ConceptType.<kind>
  PyObject* function = nullptr;  // strong references, kept for the process
  PyObject* code = nullptr;
  PyObject* member = nullptr;
};

std::array<Test, 25> g_tests = {{
    {&n::is_not_at_least_value, &n::AT_LEAST_VALUE},
    {&n::is_not_at_most_value, &n::AT_MOST_VALUE},
    {&n::is_not_choquet, &n::CHOQUET_INTEGRAL},
    {&n::is_not_concrete, &n::CONCRETE},
    {&n::is_not_exact_value, &n::EXACT_VALUE},
    {&n::is_not_ext_neg_threshold, &n::EXT_NEG_THRESHOLD},
    {&n::is_not_ext_pos_threshold, &n::EXT_POS_THRESHOLD},
    {&n::is_not_fuzzy_number, &n::FUZZY_NUMBER},
    {&n::is_not_goedel_implies, &n::GOEDEL_IMPLIES},
    {&n::is_not_has_value, &n::HAS_VALUE},
    {&n::is_not_modified, &n::MODIFIED},
    {&n::is_not_neg_threshold, &n::NEG_THRESHOLD},
    {&n::is_not_owa, &n::OWA},
    {&n::is_not_pos_threshold, &n::POS_THRESHOLD},
    {&n::is_not_qowa, &n::QUANTIFIED_OWA},
    {&n::is_not_quasi_sugeno, &n::QUASI_SUGENO_INTEGRAL},
    {&n::is_not_self, &n::SELF},
    {&n::is_not_sigma_concept, &n::SIGMA_CONCEPT},
    {&n::is_not_sugeno, &n::SUGENO_INTEGRAL},
    {&n::is_not_weighted, &n::WEIGHTED},
    {&n::is_not_weighted_max, &n::W_MAX},
    {&n::is_not_weighted_min, &n::W_MIN},
    {&n::is_not_weighted_sum, &n::W_SUM},
    {&n::is_not_weighted_sum_zero, &n::W_SUM_ZERO},
    {&n::is_not_zadeh_implies, &n::ZADEH_IMPLIES},
}};

// What the tests' module held at import; strong references, kept for the process.
struct Found {
  PyObject* space = nullptr;   // the module's dictionary
  PyObject* helper = nullptr;  // _is_complement_of
  PyObject* helper_code = nullptr;
  PyObject* concept_type = nullptr;
  PyObject* operator_concept = nullptr;
  PyObject* complement = nullptr;  // ConceptType.COMPLEMENT
  PyObject* isinstance = nullptr;  // the builtins the helper's body reads
  PyObject* truth = nullptr;
  std::uint64_t checked = 0;  // the epoch at which the module was found so; 0: not since
};
Found g_found;

PyObject* entry(PyObject* space, const char* name) {
  PyObject* found = PyDict_GetItemString(space, name);  // borrowed; no error is raised
  return found;
}

// Whether the module still holds what it held at import, and the helper's body still finds the
// builtins it finds then.
bool module_unchanged() {
  if (g_found.checked == epoch()) return true;
  // read before the look-ups: a key of a class of its own in either namespace runs Python code,
  // which may change what was looked at already
  const std::uint64_t before = epoch();
  PyObject* space = g_found.space;
  const bool same = entry(space, "_is_complement_of") == g_found.helper &&
                    entry(space, "ConceptType") == g_found.concept_type &&
                    entry(space, "OperatorConcept") == g_found.operator_concept &&
                    finds_builtin(space, "isinstance", g_found.isinstance) &&
                    finds_builtin(space, "bool", g_found.truth) && watch_dict(space);
  const bool still = same && epoch() == before;
  g_found.checked = still ? before : 0;
  return still;
}

const Test* own_test(PyObject* name, PyObject* function) noexcept {
  for (const Test& t : g_tests) {
    if (*t.name == name) {
      return t.function == function && PyFunction_GET_CODE(function) == t.code ? &t : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void capture() {
  if (g_found.space) return;
  Ref cls = global(n::OperatorConcept);
  if (!PyType_Check(cls.get())) return;
  Ref space = check(PyType_GetDict(reinterpret_cast<PyTypeObject*>(cls.get())));
  PyObject* globals = nullptr;
  for (Test& t : g_tests) {
    PyObject* raw = PyDict_GetItemWithError(space.get(), *t.name);
    if (!raw && PyErr_Occurred()) throw_error();
    if (!raw || !Py_IS_TYPE(raw, &PyStaticMethod_Type)) return;  // nothing to stand in for
    Ref f = check(PyObject_GetAttrString(raw, "__func__"));
    if (!PyFunction_Check(f.get())) return;
    if (globals && PyFunction_GET_GLOBALS(f.get()) != globals) return;
    globals = PyFunction_GET_GLOBALS(f.get());
    t.function = f.release();
    t.code = Py_NewRef(PyFunction_GET_CODE(t.function));
  }
  // held: reading the members below can run the enumeration's Python code
  Ref helper = Ref::borrow(entry(globals, "_is_complement_of"));
  Ref concept_type = Ref::borrow(entry(globals, "ConceptType"));
  Ref operator_concept = Ref::borrow(entry(globals, "OperatorConcept"));
  if (!helper || !PyFunction_Check(helper.get()) || !concept_type ||
      operator_concept.get() != cls.get()) {
    return;
  }
  for (Test& t : g_tests) t.member = check(PyObject_GetAttr(concept_type.get(), *t.kind)).release();
  g_found.complement = check(PyObject_GetAttr(concept_type.get(), n::COMPLEMENT)).release();
  g_found.helper_code = Py_NewRef(PyFunction_GET_CODE(helper.get()));
  g_found.helper = helper.release();
  g_found.concept_type = concept_type.release();
  g_found.operator_concept = operator_concept.release();
  g_found.isinstance = Py_XNewRef(PyDict_GetItemString(PyEval_GetBuiltins(), "isinstance"));
  g_found.truth = Py_NewRef(reinterpret_cast<PyObject*>(&PyBool_Type));
  g_found.space = Py_NewRef(globals);
}

Ref run(PyObject* test, PyObject* function, PyObject* c) {
  if (!g_found.space) return {};
  const Test* t = own_test(test, function);
  if (!t || PyFunction_GET_CODE(g_found.helper) != g_found.helper_code || !module_unchanged()) {
    return {};
  }
  // isinstance(c, OperatorConcept) and c.type == ConceptType.COMPLEMENT and bool(c.concepts)
  // and c.concepts[0].type == kind, each step's own answer given where it is false
  if (!check(PyObject_IsInstance(c, g_found.operator_concept))) return Ref::borrow(Py_False);
  Ref type = getattr(c, n::type);
  Ref is_complement = check(PyObject_RichCompare(type.get(), g_found.complement, Py_EQ));
  if (!truth(is_complement.get())) return is_complement;
  Ref operands = getattr(c, n::concepts);
  if (!truth(operands.get())) return Ref::borrow(Py_False);
  Ref zero = check(PyLong_FromLong(0));
  Ref first = check(PyObject_GetItem(operands.get(), zero.get()));
  Ref first_type = getattr(first.get(), n::type);
  return check(PyObject_RichCompare(first_type.get(), t->member, Py_EQ));
}

}  // namespace kb::complement_tests
