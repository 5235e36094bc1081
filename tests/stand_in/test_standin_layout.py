"""Every module the extension imports exists, binds real classes and keeps the class
relations that the extension's isinstance dispatch relies on."""

import importlib
import inspect
from pathlib import Path

import pytest

PKG = "quorvant.vellix"

LAYOUT = {
    "assertion.assertion": ["Assertion"],
    "classification_node": ["ClassificationNode"],
    "concept.all_some_concept": ["AllSomeConcept"],
    "concept.approximation_concept": ["ApproximationConcept"],
    "concept.atomic_concept": ["AtomicConcept"],
    "concept.choquet_integral": ["ChoquetIntegral"],
    "concept.concept": ["Concept"],
    "concept.concrete.crisp_concrete_concept": ["CrispConcreteConcept"],
    "concept.concrete.fuzzy_concrete_concept": ["FuzzyConcreteConcept"],
    "concept.concrete.fuzzy_number.triangular_fuzzy_number": ["TriangularFuzzyNumber"],
    "concept.concrete.left_concrete_concept": ["LeftConcreteConcept"],
    "concept.concrete.linear_concrete_concept": ["LinearConcreteConcept"],
    "concept.concrete.modified_concrete_concept": ["ModifiedConcreteConcept"],
    "concept.concrete.right_concrete_concept": ["RightConcreteConcept"],
    "concept.concrete.trapezoidal_concrete_concept": ["TrapezoidalConcreteConcept"],
    "concept.concrete.triangular_concrete_concept": ["TriangularConcreteConcept"],
    "concept.ext_threshold_concept": ["ExtThresholdConcept"],
    "concept.has_value_concept": ["HasValueConcept"],
    "concept.implies_concept": ["ImpliesConcept"],
    "concept.interface.has_concepts_interface": ["HasConceptsInterface"],
    "concept.interface.has_role_interface": ["HasRoleInterface"],
    "concept.interface.has_value_interface": ["HasValueInterface"],
    "concept.modified.modified_concept": ["ModifiedConcept"],
    "concept.modified.triangularly_modified_concept": ["TriangularlyModifiedConcept"],
    "concept.negated_nominal": ["NegatedNominal"],
    "concept.operator_concept": ["OperatorConcept"],
    "concept.owa_concept": ["OwaConcept"],
    "concept.qowa_concept": ["QowaConcept"],
    "concept.quasi_sugeno_integral": ["QsugenoIntegral"],
    "concept.self_concept": ["SelfConcept"],
    "concept.sigma_concept": ["SigmaConcept"],
    "concept.sigma_count": ["SigmaCount"],
    "concept.sugeno_integral": ["SugenoIntegral"],
    "concept.threshold_concept": ["ThresholdConcept"],
    "concept.truth_concept": ["TruthConcept"],
    "concept.value_concept": ["ValueConcept"],
    "concept.weighted_concept": ["WeightedConcept"],
    "concept.weighted_max_concept": ["WeightedMaxConcept"],
    "concept.weighted_min_concept": ["WeightedMinConcept"],
    "concept.weighted_sum_concept": ["WeightedSumConcept"],
    "concept.weighted_sum_zero_concept": ["WeightedSumZeroConcept"],
    "concept_equivalence": ["ConceptEquivalence"],
    "concrete_feature": ["ConcreteFeature"],
    "degree.degree": ["Degree"],
    "degree.degree_expression": ["DegreeExpression"],
    "degree.degree_numeric": ["DegreeNumeric"],
    "degree.degree_variable": ["DegreeVariable"],
    "exception.inconsistent_ontology_exception": ["InconsistentOntologyException"],
    "feature_function": ["FeatureFunction"],
    "general_concept_inclusion": ["GeneralConceptInclusion"],
    "graph": ["DiGraph"],
    "individual.created_individual": ["CreatedIndividual"],
    "individual.individual": ["Individual"],
    "individual.representative_individual": ["RepresentativeIndividual"],
    "milp.expression": ["Expression"],
    "milp.milp_helper": ["MILPHelper"],
    "milp.solution": ["Solution"],
    "milp.term": ["Term"],
    "milp.variable": ["Variable"],
    "modifier.linear_modifier": ["LinearModifier"],
    "modifier.modifier": ["Modifier"],
    "modifier.triangular_modifier": ["TriangularModifier"],
    "primitive_concept_definition": ["PrimitiveConceptDefinition"],
    "relation": ["Relation"],
    "restriction.has_value_restriction": ["HasValueRestriction"],
    "restriction.restriction": ["Restriction"],
    "util.config_reader": ["ConfigReader"],
    "util.util": ["Util"],
    # modules of ours that the extension does not import
    "milp.show_variables_helper": ["ShowVariablesHelper"],
    "milp.inequation": ["Inequation"],
    "concept.modified.linearly_modified_concept": ["LinearlyModifiedConcept"],
    "exception.reasoning_error": ["ReasoningError"],
}

REGULAR_PACKAGES = [
    "quorvant",
    PKG,
    *(
        f"{PKG}.{p}"
        for p in [
            "assertion",
            "concept",
            "concept.concrete",
            "concept.concrete.fuzzy_number",
            "concept.interface",
            "concept.modified",
            "degree",
            "exception",
            "individual",
            "milp",
            "modifier",
            "restriction",
            "util",
        ]
    ),
]


def cls(path: str) -> type:
    """``"concept.concept.Concept"`` -> the class."""
    module, _, name = path.rpartition(".")
    return getattr(importlib.import_module(f"{PKG}.{module}"), name)


@pytest.mark.parametrize(("module", "names"), LAYOUT.items(), ids=list(LAYOUT))
def test_module_binds_its_own_classes(module: str, names: list[str]) -> None:
    mod = importlib.import_module(f"{PKG}.{module}")
    for name in names:
        obj = getattr(mod, name)
        assert inspect.isclass(obj)
        # defined here, not re-exported or aliased from elsewhere
        assert (obj.__module__, obj.__name__) == (mod.__name__, name)


@pytest.mark.parametrize("package", REGULAR_PACKAGES)
def test_regular_packages_have_empty_init(package: str) -> None:
    init = Path(importlib.import_module(package).__file__)
    assert init.name == "__init__.py"
    assert init.read_text() == ""


def test_from_util_import_constants_works() -> None:
    from quorvant.vellix.util import constants, utils

    assert constants.__name__ == f"{PKG}.util.constants"
    assert callable(utils.class_debugging)


def test_no_module_imports_the_extension() -> None:
    # The extension imports these modules while its own import runs; importing it back
    # from here would be a cycle.
    root = Path(importlib.import_module(PKG).__file__).parent
    offenders = [p for p in root.rglob("*.py") if "knowledge_base" in p.read_text()]
    assert offenders == []


_R2 = [
    ("individual.created_individual.CreatedIndividual", "individual.individual.Individual"),
    (
        "restriction.has_value_restriction.HasValueRestriction",
        "restriction.restriction.Restriction",
    ),
    ("degree.degree_numeric.DegreeNumeric", "degree.degree.Degree"),
    ("degree.degree_variable.DegreeVariable", "degree.degree.Degree"),
    ("degree.degree_expression.DegreeExpression", "degree.degree.Degree"),
    ("modifier.linear_modifier.LinearModifier", "modifier.modifier.Modifier"),
    ("modifier.triangular_modifier.TriangularModifier", "modifier.modifier.Modifier"),
    (
        "concept.modified.triangularly_modified_concept.TriangularlyModifiedConcept",
        "concept.modified.modified_concept.ModifiedConcept",
    ),
    (
        "concept.modified.linearly_modified_concept.LinearlyModifiedConcept",
        "concept.modified.modified_concept.ModifiedConcept",
    ),
    (
        "concept.concrete.fuzzy_number.triangular_fuzzy_number.TriangularFuzzyNumber",
        "concept.concrete.triangular_concrete_concept.TriangularConcreteConcept",
    ),
    *(
        (f"concept.concrete.{m}", "concept.concrete.fuzzy_concrete_concept.FuzzyConcreteConcept")
        for m in [
            "crisp_concrete_concept.CrispConcreteConcept",
            "left_concrete_concept.LeftConcreteConcept",
            "right_concrete_concept.RightConcreteConcept",
            "linear_concrete_concept.LinearConcreteConcept",
            "triangular_concrete_concept.TriangularConcreteConcept",
            "trapezoidal_concrete_concept.TrapezoidalConcreteConcept",
            "modified_concrete_concept.ModifiedConcreteConcept",
        ]
    ),
    *(
        (f"concept.{m}", "concept.concept.Concept")
        for m in [
            "all_some_concept.AllSomeConcept",
            "approximation_concept.ApproximationConcept",
            "atomic_concept.AtomicConcept",
            "choquet_integral.ChoquetIntegral",
            "concrete.fuzzy_concrete_concept.FuzzyConcreteConcept",
            "ext_threshold_concept.ExtThresholdConcept",
            "has_value_concept.HasValueConcept",
            "implies_concept.ImpliesConcept",
            "modified.modified_concept.ModifiedConcept",
            "negated_nominal.NegatedNominal",
            "operator_concept.OperatorConcept",
            "owa_concept.OwaConcept",
            "qowa_concept.QowaConcept",
            "quasi_sugeno_integral.QsugenoIntegral",
            "self_concept.SelfConcept",
            "sigma_concept.SigmaConcept",
            "sugeno_integral.SugenoIntegral",
            "threshold_concept.ThresholdConcept",
            "truth_concept.TruthConcept",
            "value_concept.ValueConcept",
            "weighted_concept.WeightedConcept",
            "weighted_max_concept.WeightedMaxConcept",
            "weighted_min_concept.WeightedMinConcept",
            "weighted_sum_concept.WeightedSumConcept",
            "weighted_sum_zero_concept.WeightedSumZeroConcept",
        ]
    ),
    *(
        (f"concept.{m}", "concept.interface.has_concepts_interface.HasConceptsInterface")
        for m in [
            "operator_concept.OperatorConcept",
            "implies_concept.ImpliesConcept",
            "choquet_integral.ChoquetIntegral",
            "owa_concept.OwaConcept",
            "qowa_concept.QowaConcept",
            "quasi_sugeno_integral.QsugenoIntegral",
            "sugeno_integral.SugenoIntegral",
            "weighted_max_concept.WeightedMaxConcept",
            "weighted_min_concept.WeightedMinConcept",
            "weighted_sum_concept.WeightedSumConcept",
            "weighted_sum_zero_concept.WeightedSumZeroConcept",
        ]
    ),
    *(
        (f"concept.{m}", "concept.interface.has_role_interface.HasRoleInterface")
        for m in [
            "all_some_concept.AllSomeConcept",
            "approximation_concept.ApproximationConcept",
            "has_value_concept.HasValueConcept",
            "self_concept.SelfConcept",
            "value_concept.ValueConcept",
        ]
    ),
    *(
        (f"concept.{m}", "concept.interface.has_value_interface.HasValueInterface")
        for m in ["has_value_concept.HasValueConcept", "value_concept.ValueConcept"]
    ),
    ("exception.reasoning_error.ReasoningError", "builtins.Exception"),
    (
        "exception.inconsistent_ontology_exception.InconsistentOntologyException",
        "builtins.Exception",
    ),
]


def _resolve(path: str) -> type:
    return Exception if path == "builtins.Exception" else cls(path)


@pytest.mark.parametrize(
    ("sub", "base"), _R2, ids=[f"{s.rsplit('.', 1)[1]}<{b.rsplit('.', 1)[1]}" for s, b in _R2]
)
def test_subclass_relations(sub: str, base: str) -> None:
    assert issubclass(_resolve(sub), _resolve(base))


# Pairs that must stay apart: the extension dispatches on these classes in order, and a
# wrong relation would route a concept to the wrong encoder.
_APART = [
    *(
        (
            "concept.concrete.modified_concrete_concept.ModifiedConcreteConcept",
            f"concept.concrete.{m}",
        )
        for m in [
            "crisp_concrete_concept.CrispConcreteConcept",
            "left_concrete_concept.LeftConcreteConcept",
            "right_concrete_concept.RightConcreteConcept",
            "linear_concrete_concept.LinearConcreteConcept",
            "triangular_concrete_concept.TriangularConcreteConcept",
            "trapezoidal_concrete_concept.TrapezoidalConcreteConcept",
        ]
    ),
    ("concept.quasi_sugeno_integral.QsugenoIntegral", "concept.sugeno_integral.SugenoIntegral"),
    ("concept.sugeno_integral.SugenoIntegral", "concept.quasi_sugeno_integral.QsugenoIntegral"),
    ("concept.negated_nominal.NegatedNominal", "concept.operator_concept.OperatorConcept"),
    ("concept.sigma_count.SigmaCount", "concept.concept.Concept"),
    *(
        (f"concept.interface.{m}", "concept.concept.Concept")
        for m in [
            "has_concepts_interface.HasConceptsInterface",
            "has_role_interface.HasRoleInterface",
            "has_value_interface.HasValueInterface",
        ]
    ),
]


@pytest.mark.parametrize(
    ("sub", "other"),
    _APART,
    ids=[f"{s.rsplit('.', 1)[1]}!<{o.rsplit('.', 1)[1]}" for s, o in _APART],
)
def test_classes_that_must_stay_apart(sub: str, other: str) -> None:
    assert not issubclass(cls(sub), cls(other))
