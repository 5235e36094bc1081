// Module initialisation: multi-phase, the main interpreter only, one module object per process.
#include "interfaces/milp_own.hpp"
#include "module/classes.hpp"
#include "runtime/accessors.hpp"
#include "runtime/call.hpp"
#include "runtime/complement_tests.hpp"
#include "runtime/containers.hpp"
#include "runtime/globals.hpp"
#include "runtime/imports.hpp"
#include "runtime/names.hpp"

namespace kb::module {

namespace {

// The module object whose execution began and did not fail. The interned names, the cached
// globals and this object are process-wide, so the module lives in the main interpreter alone.
PyObject* g_module = nullptr;

// One import statement as data. A null `names` binds the module under its own name; otherwise only
// the listed names are bound, so {"collections", "deque"} binds `deque` and not `collections`.
struct Import {
  const char* module;
  const char* names;  // space-separated names of a `from` import; null for a plain import
};

// clang-format off
constexpr Import kImports[] = {
    {"contextlib", nullptr},
    {"pickle", nullptr},
    {"sys", nullptr},
    {"typing", nullptr},
    {"collections", "deque"},
    {"sortedcontainers", "SortedSet"},
    {"quorvant.vellix.assertion.assertion", "Assertion"},
    {"quorvant.vellix.classification_node", "ClassificationNode"},
    {"quorvant.vellix.concept.all_some_concept", "AllSomeConcept"},
    {"quorvant.vellix.concept.approximation_concept", "ApproximationConcept"},
    {"quorvant.vellix.concept.atomic_concept", "AtomicConcept"},
    {"quorvant.vellix.concept.choquet_integral", "ChoquetIntegral"},
    {"quorvant.vellix.concept.concept", "Concept"},
    {"quorvant.vellix.concept.concrete.crisp_concrete_concept", "CrispConcreteConcept"},
    {"quorvant.vellix.concept.concrete.fuzzy_concrete_concept", "FuzzyConcreteConcept"},
    {"quorvant.vellix.concept.concrete.fuzzy_number.triangular_fuzzy_number", "TriangularFuzzyNumber"},
    {"quorvant.vellix.concept.concrete.left_concrete_concept", "LeftConcreteConcept"},
    {"quorvant.vellix.concept.concrete.linear_concrete_concept", "LinearConcreteConcept"},
    {"quorvant.vellix.concept.concrete.modified_concrete_concept", "ModifiedConcreteConcept"},
    {"quorvant.vellix.concept.concrete.right_concrete_concept", "RightConcreteConcept"},
    {"quorvant.vellix.concept.concrete.trapezoidal_concrete_concept", "TrapezoidalConcreteConcept"},
    {"quorvant.vellix.concept.concrete.triangular_concrete_concept", "TriangularConcreteConcept"},
    {"quorvant.vellix.concept.ext_threshold_concept", "ExtThresholdConcept"},
    {"quorvant.vellix.concept.has_value_concept", "HasValueConcept"},
    {"quorvant.vellix.concept.implies_concept", "ImpliesConcept"},
    {"quorvant.vellix.concept.interface.has_concepts_interface", "HasConceptsInterface"},
    {"quorvant.vellix.concept.interface.has_role_interface", "HasRoleInterface"},
    {"quorvant.vellix.concept.interface.has_value_interface", "HasValueInterface"},
    {"quorvant.vellix.concept.modified.modified_concept", "ModifiedConcept"},
    {"quorvant.vellix.concept.modified.triangularly_modified_concept", "TriangularlyModifiedConcept"},
    {"quorvant.vellix.concept.negated_nominal", "NegatedNominal"},
    {"quorvant.vellix.concept.operator_concept", "OperatorConcept"},
    {"quorvant.vellix.concept.owa_concept", "OwaConcept"},
    {"quorvant.vellix.concept.qowa_concept", "QowaConcept"},
    {"quorvant.vellix.concept.quasi_sugeno_integral", "QsugenoIntegral"},
    {"quorvant.vellix.concept.self_concept", "SelfConcept"},
    {"quorvant.vellix.concept.sigma_concept", "SigmaConcept"},
    {"quorvant.vellix.concept.sigma_count", "SigmaCount"},
    {"quorvant.vellix.concept.sugeno_integral", "SugenoIntegral"},
    {"quorvant.vellix.concept.threshold_concept", "ThresholdConcept"},
    {"quorvant.vellix.concept.truth_concept", "TruthConcept"},
    {"quorvant.vellix.concept.value_concept", "ValueConcept"},
    {"quorvant.vellix.concept.weighted_concept", "WeightedConcept"},
    {"quorvant.vellix.concept.weighted_max_concept", "WeightedMaxConcept"},
    {"quorvant.vellix.concept.weighted_min_concept", "WeightedMinConcept"},
    {"quorvant.vellix.concept.weighted_sum_concept", "WeightedSumConcept"},
    {"quorvant.vellix.concept.weighted_sum_zero_concept", "WeightedSumZeroConcept"},
    {"quorvant.vellix.concept_equivalence", "ConceptEquivalence"},
    {"quorvant.vellix.concrete_feature", "ConcreteFeature"},
    {"quorvant.vellix.degree.degree", "Degree"},
    {"quorvant.vellix.degree.degree_expression", "DegreeExpression"},
    {"quorvant.vellix.degree.degree_numeric", "DegreeNumeric"},
    {"quorvant.vellix.degree.degree_variable", "DegreeVariable"},
    {"quorvant.vellix.exception.inconsistent_ontology_exception", "InconsistentOntologyException"},
    {"quorvant.vellix.feature_function", "FeatureFunction"},
    {"quorvant.vellix.general_concept_inclusion", "GeneralConceptInclusion"},
    {"quorvant.vellix.graph", "DiGraph"},
    {"quorvant.vellix.individual.created_individual", "CreatedIndividual"},
    {"quorvant.vellix.individual.individual", "Individual"},
    {"quorvant.vellix.individual.representative_individual", "RepresentativeIndividual"},
    {"quorvant.vellix.milp.expression", "Expression"},
    {"quorvant.vellix.milp.milp_helper", "MILPHelper"},
    {"quorvant.vellix.milp.solution", "Solution"},
    {"quorvant.vellix.milp.term", "Term"},
    {"quorvant.vellix.milp.variable", "Variable"},
    {"quorvant.vellix.modifier.linear_modifier", "LinearModifier"},
    {"quorvant.vellix.modifier.modifier", "Modifier"},
    {"quorvant.vellix.modifier.triangular_modifier", "TriangularModifier"},
    {"quorvant.vellix.primitive_concept_definition", "PrimitiveConceptDefinition"},
    {"quorvant.vellix.relation", "Relation"},
    {"quorvant.vellix.restriction.has_value_restriction", "HasValueRestriction"},
    {"quorvant.vellix.restriction.restriction", "Restriction"},
    {"quorvant.vellix.util", "constants"},
    {"quorvant.vellix.util.config_reader", "ConfigReader"},
    {"quorvant.vellix.util.constants",
     "BlockingDynamicType ConceptType ConcreteFeatureType CreatedIndividualBlockingType "
     "FeatureFunctionType FuzzyLogic InequalityType KnowledgeBaseRules LogicOperatorType "
     "RepresentativeIndividualType RestrictionType VariableType"},
    {"quorvant.vellix.util.util", "Util"},
    {"quorvant.vellix.util.utils", "class_debugging"},
};
// clang-format on

constexpr const char* kPickleAllowedModulePrefixes[] = {"quorvant.", "collections",
                                                        "sortedcontainers", "builtins", "networkx"};

// A global's name, interned as Python interns the names of a module's namespace: a look-up by
// an interned name then finds it by identity.
Ref interned(const char* name) {
  return check(PyUnicode_InternFromString(name));
}

// A null separator splits on runs of whitespace. A list spread over several literals therefore
// needs a space at each join: without it, CreatedIndividualBlockingType and FeatureFunctionType
// would fuse into one name.
Ref split_names(const char* names) {
  Ref text = new_str(names);
  Ref list = check(PyUnicode_Split(text.get(), nullptr, -1));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.get()); ++i) {
    // PyUnicode_InternInPlace may drop the reference it is given and store another object in
    // `name`, so it must be handed an owned reference and not the list's own.
    PyObject* name = Ref::borrow(PyList_GET_ITEM(list.get(), i)).release();
    PyUnicode_InternInPlace(&name);
    // PyList_SetItem steals `name` and releases the item it replaces, so nothing is left to free
    // here.
    check(PyList_SetItem(list.get(), i, name));
  }
  return list;
}

// `import module` or `from module import names`, binding into `dict`.
void run_import(PyObject* dict, const Import& imp) {
  Ref module_name = interned(imp.module);
  if (!imp.names) {
    // Level 0 makes the import absolute. With no fromlist, Python returns the top-level package,
    // so binding the result under the full name is right only for undotted names, as the four
    // plain entries are.
    Ref module =
        check(PyImport_ImportModuleLevelObject(module_name.get(), dict, nullptr, nullptr, 0));
    dict_set(dict, module_name.get(), module.get());
    return;
  }
  Ref names = split_names(imp.names);
  Ref fromlist = check(PyList_AsTuple(names.get()));
  // One import serves the whole name list: the constants entry binds twelve names from a single
  // call.
  Ref module = import_for_names(module_name.get(), fromlist.get());
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(names.get()); ++i) {
    PyObject* name = PyList_GET_ITEM(names.get(), i);
    dict_set(dict, name, imported_name(module.get(), module_name.get(), name).get());
  }
}

void bind_pickle_prefixes(PyObject* dict) {
  constexpr Py_ssize_t n = std::size(kPickleAllowedModulePrefixes);
  // The size comes from the array, so adding a prefix needs no second edit.
  Ref prefixes = check(PyTuple_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // PyTuple_SET_ITEM steals the reference, hence release(). It does not free an old item, which
    // is fine only because the tuple is new and its slots are still null.
    PyTuple_SET_ITEM(prefixes.get(), i, new_str(kPickleAllowedModulePrefixes[i]).release());
  }
  check(PyDict_SetItemString(dict, "_PICKLE_ALLOWED_MODULE_PREFIXES", prefixes.get()));
}

// The unpickler class: base pickle.Unpickler read now, the base's metaclass, and a __class__
// cell for the zero-argument super() of its body.
void create_unpickler_class(PyObject* dict, int& line) {
  const ClassSpec& spec = restricted_kb_unpickler;
  // `pickle` is looked up among the module's globals, so the import table must have run first.
  Ref base = global_attr(n::pickle, n::Unpickler);
  Ref bases = check(PyTuple_Pack(1, base.get()));
  // Borrowed from `base`, which stays alive for the whole function. With a single base and no
  // explicit metaclass, a Python class statement would pick this same type.
  PyObject* meta = reinterpret_cast<PyObject*>(Py_TYPE(base.get()));
  // Empty for now, because the class does not exist until the metaclass is called.
  Ref cell = check(PyCell_New(nullptr));
  Ref ns = class_body(spec, cell.get(), line);
  // type.__new__ takes this entry out of the namespace and stores the new class in the cell.
  // Without it the cell would stay empty and zero-argument super() would raise RuntimeError.
  check(PyDict_SetItemString(ns.get(), "__classcell__", cell.get()));
  Ref name = interned(spec.name);
  Ref cls = call(meta, name, bases, ns);
  dict_set(dict, name.get(), cls.get());
}

// A class with no bases, passed through a fresh class_debugging() decorator.
void create_decorated_class(PyObject* dict, const ClassSpec& spec, int& line) {
  Ref ns = class_body(spec, nullptr, line);
  // Bound by the last entry of the import table, so no decorated class can be created before the
  // imports are done.
  Ref factory = global(n::class_debugging);
  Ref decorator = call(factory.get());
  Ref name = interned(spec.name);
  Ref bases = check(PyTuple_New(0));
  // With an empty bases tuple, type() supplies object as the base.
  Ref cls = call(reinterpret_cast<PyObject*>(&PyType_Type), name, bases, ns);
  Ref decorated = call(decorator.get(), cls);
  // The global is whatever the decorator returned, which need not be the class object itself.
  dict_set(dict, name.get(), decorated.get());
}

// Debugging counts as on unless `__debug__` is found and false, as it is when Python runs with -O.
bool read_debug_flag() {
  PyObject* builtins = PyEval_GetBuiltins();
  if (!builtins) return true;
  Ref flag = dict_get(builtins, Ref::steal(PyUnicode_FromString("__debug__")).get());
  return !flag || truth(flag.get());
}

// The statements of the module body; `line` tracks the statement being run for the traceback.
void run_body(PyObject* module, int& line) {
  PyObject* dict = PyModule_GetDict(module);
  // Comes first because the global() look-ups further down name no dictionary of their own.
  set_module_dict(dict);
  set_debug_enabled(read_debug_flag());

  Ref full_name = new_str(kModuleName);
  // Registers the module in sys.modules under its full name, keeping an entry that is already
  // there. An import below that leads back here can then find this module by that name. The
  // returned value matters only as an error signal.
  Ref ignored = Ref::borrow(PyDict_SetDefault(PyImport_GetModuleDict(), full_name.get(), module));
  if (!ignored) throw_error();

  for (const Import& imp : kImports) {
    ++line;
    run_import(dict, imp);
  }
  ++line;
  bind_pickle_prefixes(dict);
  ++line;
  // The five classes passed here are globals bound by the import table, so this cannot move above
  // the loop.
  milp::own::capture_own_classes(global(n::MILPHelper).get(), global(n::Term).get(),
                                 global(n::Expression).get(), global(n::Assertion).get(),
                                 global(n::DegreeVariable).get());
  accessors::capture();
  complement_tests::capture();

  // Class statements get numbers from 101 up. The imports and the two steps after them stay below
  // 100, so a traceback number tells which phase failed.
  line = 100;
  // Pre-increment yields an lvalue, so the callee receives the counter itself, already at 101, and
  // passes it on to class_body.
  create_unpickler_class(dict, ++line);
  for (const ClassSpec* spec :
       {&knowledge_base, &datatype_reasoner, &lukasiewicz_solver, &zadeh_solver, &classical_solver,
        &individual_handler, &created_individual_handler}) {
    create_decorated_class(dict, *spec, ++line);
  }
}

// Creation step of the import: makes an empty module from the import spec and leaves the body to
// exec_module. Returns a new reference, or null with a Python exception set.
PyObject* create_module(PyObject* spec, PyModuleDef*) {
  // The slot below refuses an isolated subinterpreter before this step, in the import system's
  // words; a legacy one, which the import system lets through, is refused here.
  if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one "
                    "interpreter per process.");
    return nullptr;
  }
  // Once execution has begun, another import gets the same object. If the sys.modules entry is
  // deleted and the module imported again, exec_module then sees its own module and returns at
  // once.
  if (g_module) return Py_NewRef(g_module);
  try {
    Ref name = check(PyObject_GetAttrString(spec, "name"));
    Ref module = check(PyModule_NewObject(name.get()));
    PyObject* dict = PyModule_GetDict(module.get());
    struct Copied {
      const char* from;
      const char* to;
      bool skip_none;
    };
    // Spec attributes and the module globals they fill. `skip_none` is set for `__path__` alone,
    // since its mere presence makes Python treat a module as a package.
    static constexpr Copied kCopied[] = {{"loader", "__loader__", false},
                                         {"origin", "__file__", false},
                                         {"parent", "__package__", false},
                                         {"submodule_search_locations", "__path__", true}};
    for (const auto& [from, to, skip_none] : kCopied) {
      Ref value = Ref::steal(PyObject_GetAttrString(spec, from));
      if (!value) {
        // A spec may lack an attribute, and that global is then left unset. Errors other than
        // AttributeError abort the creation.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
        PyErr_Clear();
        continue;
      }
      if (skip_none && value.get() == Py_None) continue;
      check(PyDict_SetItemString(dict, to, value.get()));
    }
    return module.release();
  } catch (const PyError&) {
    // The Python exception is already set, and unwinding has released the half-built module.
    return nullptr;
  }
}

// Execution step: returns 0 on success, or -1 with an exception set. `g_module` is the guard that
// lets the body run for one module object only.
int exec_module(PyObject* module) {
  if (g_module) {
    // The body has run or is still running for this object, so it is not started twice.
    if (g_module == module) return 0;
    PyErr_SetString(PyExc_RuntimeError,
                    "Module 'knowledge_base' has already been imported. Re-initialisation is not "
                    "supported.");
    return -1;
  }
  // Set before the body runs, so that an import cycle started by run_body gets this object back
  // from create_module.
  g_module = Py_NewRef(module);
  int line = 0;
  try {
    // run_body looks globals up by the interned n:: names, so they must exist before it starts.
    if (!intern_names() || !ready_function_type()) throw_error();
    run_body(module, line);
    return 0;
  } catch (const PyError&) {
  } catch (const std::exception& e) {
    // A PyError arrives with its Python exception set; other C++ exceptions are turned into
    // SystemError here, as they must not cross into the interpreter's C code.
    PyErr_SetString(PyExc_SystemError, e.what());
  }
  add_traceback("init quorvant.vellix.knowledge_base", line);
  // Dropping the reference reopens the guard, so a later import can start over with a new module
  // object.
  Py_CLEAR(g_module);
  return -1;
}

// The import system runs the create slot before the exec slot, and the zero entry ends the array.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create_module)},
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

// Multi-phase initialisation requires a size that is not negative. Zero means no per-module state,
// in keeping with the process-wide state used here.
PyModuleDef module_def = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "knowledge_base",
    .m_doc = nullptr,
    .m_size = 0,
    .m_methods = nullptr,
    .m_slots = module_slots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

}  // namespace kb::module

// Returns the definition and not a module, which is what selects multi-phase initialisation; the
// import system then calls the slots.
PyMODINIT_FUNC PyInit_knowledge_base(void) {
  return PyModuleDef_Init(&kb::module::module_def);
}
