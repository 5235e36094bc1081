"""Knowledge bases written back as statements: declarations, ABox, TBox in both states, and the
role box, each statement one text in a fixed order."""

import copy

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept_equivalence import ConceptEquivalence
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.general_concept_inclusion import GeneralConceptInclusion
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType, VariableType

A, B, C, D, E, F, G, H = (AtomicConcept(n) for n in "ABCDEFGH")
L = LogicOperatorType


def d(value):
    return DegreeNumeric.get_degree(value)


@pytest.fixture
def entered(kb):
    """A knowledge base as entered, before its TBox is prepared."""
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_integer_concrete_feature("age", 0, 150)
    kb.define_real_concrete_feature("height", 0, 3)
    kb.define_boolean_concrete_feature("married")
    kb.define_string_concrete_feature("name")
    a, b, c = (kb.get_individual(n) for n in "abc")
    kb.assertions[:] = []
    kb.add_assertion(a, A, d(0.5))
    kb.add_assertion(a, B, d(1.0))
    kb.add_relation(a, "r", b, d(0.7))
    kb.add_relation(b, "s", c, d(1.0))
    kb.axioms_A_equiv_C = {"A": {C}}
    kb.axioms_A_is_a_B = {"A": {PrimitiveConceptDefinition("A", B, L.LUKASIEWICZ, 0.8)}}
    and_cd, or_ef = OperatorConcept.and_(C, D), OperatorConcept.or_(E, F)
    some_rg = AllSomeConcept.some("r", G)
    kb.axioms_C_is_a_D = {
        str(and_cd): {GeneralConceptInclusion(or_ef, and_cd, d(1.0), L.LUKASIEWICZ)}
    }
    kb.axioms_C_is_a_A = {str(some_rg): {GeneralConceptInclusion(H, some_rg, d(0.3), L.GOEDEL)}}
    kb.axioms_C_equiv_D = [
        ConceptEquivalence(OperatorConcept.and_(A, B), OperatorConcept.or_(C, D))
    ]
    kb.t_synonyms = {"X": {"Y"}}
    kb.add_atomic_concepts_disjoint(["B", "A"])
    kb.domain_restrictions = {"r": {A}}
    kb.range_restrictions = {"r": {B}}
    kb.role_is_transitive("r")
    kb.add_simple_inverse_roles("p", "q")
    kb.roles_with_parents = {"r": {"t": 0.9, "u": 1.0}}
    kb.role_is_functional("f")
    return kb


# Features first (functional, then range; a real range as reals), the ABox with the object
# before the role and an empty degree slot at 1, the entered TBox in its six groups, the
# disjoint pair once (smaller name first), then the role box; features are not written again
# as functional roles. The synonyms close the entered TBox: intake holds them nowhere else.
EXPECTED = [
    "(define-fuzzy-logic lukasiewicz)",
    "(functional age)",
    "(range age *integer* 0 150)",
    "(functional height)",
    "(range height *real* 0.0 3.0)",
    "(functional married)",
    "(range married *boolean*)",
    "(functional name)",
    "(range name *string*)",
    "(instance a A 0.5)",
    "(instance a B )",
    "(related a b r 0.7)",
    "(related b c s )",
    "(define-concept A C)",
    "(define-primitive-concept A B 0.8)",
    "(l-implies (and C D) (or E F))",
    "(g-implies (some r G) H 0.3)",
    "(equivalent-concepts (and A B) (or C D))",
    "(equivalent-concepts X Y)",
    "(disjoint A B)",
    "(domain r A)",
    "(range r B)",
    "(transitive r)",
    "(inverse p q)",
    "(inverse q p)",
    "(implies-role r t 0.9)",
    "(implies-role r u )",
    "(functional f)",
]


def test_console_gets_one_statement_per_line(entered, capsys):
    entered.save_to_file("")
    assert capsys.readouterr().out == "".join(s + "\n" for s in EXPECTED)


def test_file_holds_the_statements_back_to_back(entered, tmp_path, capsys):
    path = tmp_path / "kb.txt"
    entered.save_to_file(str(path))
    assert path.read_text() == "".join(EXPECTED)
    assert capsys.readouterr().out == ""


def test_prepared_tbox(kb):
    kb.t_inclusions = {"A": {PrimitiveConceptDefinition("A", B, L.GOEDEL, 1.0)}}
    kb.t_definitions = {"C": OperatorConcept.and_(D, E)}
    kb.t_synonyms = {"X": {"Y"}, "Y": {"X"}}
    kb.t_G = [
        GeneralConceptInclusion(AtomicConcept("Q"), AtomicConcept("P"), d(0.4), L.ZADEH),
        GeneralConceptInclusion(AtomicConcept("R"), AtomicConcept("P"), d(1.0), L.KLEENE_DIENES),
    ]
    kb.domain_restrictions = {"r": {A}}
    out = []
    kb.save_absorbed_tbox_to_file(out.append)
    assert out == [
        "(define-primitive-concept A B)",
        "(equivalent-concepts C (and D E))",
        "(equivalent-concepts X Y)",
        "(equivalent-concepts Y X)",
        "(implies P Q 0.4)",
        "(kd-implies P R)",
        "(domain r A)",
    ]


def test_the_writer_picks_the_tbox_by_preparation(kb, capsys):
    kb.set_logic(FuzzyLogic.ZADEH)
    kb.axioms_A_equiv_C = {"A": {B}}
    kb.t_definitions = {"A": C}
    kb.save_to_file("")
    assert "(define-concept A B)" in capsys.readouterr().out.splitlines()
    kb.KB_LOADED = True
    kb.save_to_file("")
    assert capsys.readouterr().out.splitlines() == [
        "(define-fuzzy-logic zadeh)",
        "(equivalent-concepts A C)",
    ]


@pytest.mark.parametrize(
    "state, statements",
    [
        (lambda kb: kb.define_synonym("A", "B"), ["(equivalent-concepts A B)"]),
        # a definition by an atomic concept is a synonym, held both ways
        (
            lambda kb: kb.define_concept("A", B),
            ["(equivalent-concepts A B)", "(equivalent-concepts B A)"],
        ),
        (
            lambda kb: kb.add_equivalent_concepts([A, B]),
            ["(equivalent-concepts A B)", "(equivalent-concepts B A)"],
        ),
    ],
    ids=["synonym", "atomic definition", "equivalent concepts"],
)
def test_synonyms_are_written_before_and_after_preparation(kb, state, statements):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    state(kb)
    entered, absorbed = [], []
    kb.save_tbox_to_file(entered.append)
    prepared = copy.deepcopy(kb)
    prepared.solve_kb()
    prepared.save_absorbed_tbox_to_file(absorbed.append)
    assert sorted(entered) == sorted(absorbed) == statements


# What a reader makes of an inclusion of two atomic concepts: the plain statement is a
# Lukasiewicz inclusion, the others name their implication.
READ = {
    "define-primitive-concept": "lukasiewicz_implies",
    "l-implies": "lukasiewicz_implies",
    "g-implies": "goedel_implies",
    "kd-implies": "kleene_dienes_implies",
}


def read_inclusion(kb, statement):
    keyword, subsumed, subsumer, *degree = statement[1:-1].split(" ")
    value = float(degree[0]) if degree else 1.0
    getattr(kb, READ[keyword])(AtomicConcept(subsumed), AtomicConcept(subsumer), d(value))


LUK, ZAD = FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH


# a : A >= 0.7 and A into E at degree n; the least degree e of a : E is the least e with
# Kleene-Dienes max(0.3, e) >= n, Goedel 0.7 <= e or e >= n, Lukasiewicz min(1, 0.3 + e) >= n.
# Inclusions of full degree but Kleene-Dienes ones are kept as Lukasiewicz ones, and `implies`
# keeps its degree under Lukasiewicz logic only.
@pytest.mark.parametrize(
    "logic, entry, n, statement, least",
    [
        (LUK, "kleene_dienes_implies", 0.5, "(kd-implies A E 0.5)", 0.5),
        (LUK, "goedel_implies", 0.5, "(g-implies A E 0.5)", 0.5),
        (LUK, "lukasiewicz_implies", 0.5, "(define-primitive-concept A E 0.5)", 0.2),
        (LUK, "implies", 0.5, "(define-primitive-concept A E 0.5)", 0.2),
        (LUK, "kleene_dienes_implies", 1.0, "(kd-implies A E)", 1.0),
        (LUK, "goedel_implies", 1.0, "(define-primitive-concept A E)", 0.7),
        (ZAD, "goedel_implies", 0.5, "(g-implies A E 0.5)", 0.5),
        (ZAD, "implies", 0.5, "(define-primitive-concept A E)", 0.7),
    ],
)
def test_an_inclusion_is_written_with_its_implication(
    kbm, queries, logic, entry, n, statement, least
):
    def filled(state):
        kb = kbm.KnowledgeBase()
        kb.set_logic(logic)
        state(kb)
        kb.add_assertion(kb.get_individual("a"), A, d(0.7))
        return kb

    kb = filled(lambda kb: getattr(kb, entry)(A, E, d(n)))
    entered, absorbed = [], []
    kb.save_tbox_to_file(entered.append)
    prepared = copy.deepcopy(kb)
    prepared.solve_kb()
    prepared.save_absorbed_tbox_to_file(absorbed.append)
    assert entered == absorbed == [statement]
    back = filled(lambda kb: read_inclusion(kb, statement))
    for source in (kb, back):
        assert queries.least_degree(source, "a", E) == pytest.approx(least, abs=1e-6)


@pytest.mark.parametrize(
    "record, expected",
    [
        # recorded under both names: once, smaller first
        ({"A": {"B"}, "B": {"A"}}, ["(disjoint A B)"]),
        # recorded under one name only, either way round: still written once
        ({"A": {"B"}}, ["(disjoint A B)"]),
        ({"B": {"A"}}, ["(disjoint A B)"]),
        # three mutually disjoint names: one statement per pair
        (
            {"C": {"A", "B"}, "A": {"B", "C"}, "B": {"A", "C"}},
            ["(disjoint A B)", "(disjoint A C)", "(disjoint B C)"],
        ),
    ],
)
def test_disjoint_pairs(kb, record, expected):
    kb.t_disjoints = record
    out = []
    kb.save_tbox_common_part_to_file(out.append)
    assert sorted(out) == expected


def test_degrees_held_by_program_variables_are_left_out(kb, capsys):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    a, b = kb.get_individual("a"), kb.get_individual("b")
    x = DegreeVariable.get_degree(kb.milp.get_new_variable(VariableType.SEMI_CONTINUOUS))
    kb.add_assertion(a, A, x)
    kb.add_relation(a, "r", b, x)
    kb.roles_with_parents = {"r": {"s": 0.5}}
    kb.save_to_file("")
    assert capsys.readouterr().out.splitlines() == [
        "(define-fuzzy-logic lukasiewicz)",
        "(implies-role r s 0.5)",
    ]


def test_a_failed_write_is_reported_and_returns(kb, tmp_path, reports):
    path = tmp_path / "missing" / "kb.txt"
    assert kb.save_to_file(str(path)) is None
    [(kind, text)] = reports
    assert kind == "error"
    assert text.startswith(f"Error writing to the file {path}: [Errno 2]")
    assert not path.parent.exists()


def test_a_failure_while_writing_leaves_what_was_written(kb, tmp_path, reports):
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.KB_LOADED = True
    kb.t_G = [GeneralConceptInclusion(B, A, "0.5", L.GOEDEL)]  # not a degree
    path = tmp_path / "kb.txt"
    kb.save_to_file(str(path))
    assert reports == [("error", f"Error writing to the file {path}: ")]
    assert path.read_text() == "(define-fuzzy-logic lukasiewicz)"


def test_a_string_feature_is_written_as_one_after_preparation(kb, capsys):
    """The ranks that preparation gives the strings stay inside the knowledge base: its
    restrictions still name their strings, so the feature is still written as a string one."""
    from quorvant.vellix.util.constants import RestrictionType as R

    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_string_concrete_feature("name")
    kb.add_assertion(
        kb.get_individual("a"), kb.add_datatype_restriction(R.EXACT_VALUE, "b", "name"), d(1.0)
    )
    for kind, value in [(R.AT_LEAST_VALUE, "a"), (R.AT_MOST_VALUE, "c")]:
        kb.add_datatype_restriction(kind, value, "name")
    kb.save_to_file("")
    entered = capsys.readouterr().out.splitlines()
    kb.solve_kb()
    kb.save_to_file("")
    assert (
        capsys.readouterr().out.splitlines()
        == entered
        == [
            "(define-fuzzy-logic lukasiewicz)",
            "(functional name)",
            "(range name *string*)",
            "(instance a (= name b) )",
        ]
    )
    # a restriction made afterwards on a ranked string holds its rank (c is the third) and is
    # written with the string, not as the string "3"
    late = kb.add_datatype_restriction(R.EXACT_VALUE, "c", "name")
    assert late.value == 3
    kb.add_assertion(kb.get_individual("x"), late, d(1.0))
    kb.save_to_file("")
    assert capsys.readouterr().out.splitlines()[-1] == "(instance x (= name c) )"
