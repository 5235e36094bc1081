"""Cloning with and without the ABox: what each attribute of the copy is."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import LogicOperatorType
from sortedcontainers import SortedSet

SAME = "same object"
NEW = "new container, same elements"
INNER_NEW = "new dict of new containers"

WITHOUT_ABOX = {
    "t_box_information": SAME,
    "ABOX_EXPANDED": SAME,
    "abstract_roles": NEW,
    "acyclic_tbox": SAME,
    "atomic_concepts": NEW,
    "axioms_A_equiv_C": INNER_NEW,
    "axioms_A_is_a_B": INNER_NEW,
    "axioms_A_is_a_C": INNER_NEW,
    "axioms_C_equiv_D": NEW,
    "axioms_C_is_a_A": INNER_NEW,
    "axioms_C_is_a_D": INNER_NEW,
    "blocking_dynamic": SAME,
    "blocking_type": SAME,
    "CLASSIFIED": SAME,
    "tmp_features": NEW,
    "truth_constants": NEW,
    "concrete_concepts": NEW,
    "concrete_features": NEW,
    "concrete_fuzzy_concepts": SAME,
    "concrete_roles": NEW,
    "domain_restrictions": INNER_NEW,
    "functional_roles": NEW,
    "fuzzy_numbers": NEW,
    "inverse_functional_roles": NEW,
    "inverse_roles": INNER_NEW,
    "KB_LOADED": SAME,
    "KB_UNSAT": SAME,
    "language": SAME,
    "lazy_unfondable": SAME,
    "modifiers": NEW,
    "number_of_concepts": NEW,
    "number_of_roles": NEW,
    "order": NEW,
    "range_restrictions": INNER_NEW,
    "reflexive_roles": NEW,
    "roles_with_all_parents": INNER_NEW,
    "roles_with_parents": INNER_NEW,
    "roles_with_trans_children": INNER_NEW,
    "rule_acyclic_tbox": SAME,
    "show_language": SAME,
    "similarity_relations": NEW,
    "subsumption_flags": NEW,
    "symmetric_roles": NEW,
    "t_definitions": NEW,
    "t_disjoints": INNER_NEW,
    "temp_relations_list": INNER_NEW,
    "t_G": NEW,
    "t_inclusions": INNER_NEW,
    "transitive_roles": NEW,
    "t_synonyms": INNER_NEW,
    "temp_string_concept_list": NEW,
    "temp_string_list": NEW,
}
WITH_ABOX = {
    "assertions": NEW,
    # the marks of processed assertions go with the program that holds their rows
    "processed_assertions": NEW,
    # so do the exclusions posted between disjoint names and the restrictions carried along
    # transitive edges
    "disjoint_variables": INNER_NEW,
    "applied_trans_role_rules": NEW,
    # and the queues of assertions still to expand, which name the source's individuals
    "exist_assertions": NEW,
    "positive_concrete_value_assertions": NEW,
    # and the index of created individuals, which are the source's
    "concept_individual_list": INNER_NEW,
    "labels_with_nodes": INNER_NEW,
    "blocked_assertions": INNER_NEW,
    "blocked_exist_assertions": INNER_NEW,
    "directly_blocked_children": INNER_NEW,
    "num_defined_concepts": SAME,
    "num_defined_individuals": SAME,
    "r_successors": INNER_NEW,
    "x_prime_individuals": INNER_NEW,
    "y_prime_individuals": INNER_NEW,
    "max_depth": SAME,
    "num_assertions": SAME,
    "num_relations": SAME,
    "old_01_variables": SAME,
    "old_binary_variables": SAME,
    "rules_applied": NEW,
}
NEVER_COPIED = [
    "nodes_classification",
    "axioms_to_do_A_is_a_B",
    "axioms_to_do_A_is_a_C",
    "axioms_to_do_C_is_a_A",
    "axioms_to_do_C_is_a_D",
    "axioms_to_do_tmp_A_is_a_C",
    "axioms_to_do_tmp_C_is_a_A",
    "axioms_to_do_tmp_C_is_a_D",
]

ELEMENT = object()
PARENT = Individual("a")
FILLER = CreatedIndividual("i1", PARENT, "r")


def filled(kind, initial):
    """A distinctive value of the attribute's type for the way it is copied."""
    if kind == SAME:
        return object()
    if kind == NEW:
        return type(initial)({"k": ELEMENT} if isinstance(initial, dict) else [ELEMENT])
    return {"k": [ELEMENT]}


@pytest.fixture
def source(kbm):
    kb = kbm.KnowledgeBase()
    fresh = kbm.KnowledgeBase()
    for attr, kind in {**WITHOUT_ABOX, **WITH_ABOX}.items():
        setattr(kb, attr, filled(kind, getattr(fresh, attr)))
    # the copy depth decides the inner container type
    for attr in (
        "axioms_A_equiv_C",
        "axioms_A_is_a_B",
        "axioms_A_is_a_C",
        "axioms_C_is_a_A",
        "axioms_C_is_a_D",
        "domain_restrictions",
        "labels_with_nodes",
        "range_restrictions",
        "t_inclusions",
    ):
        setattr(kb, attr, {"k": {ELEMENT}})
    kb.concept_individual_list = {0: SortedSet([FILLER])}
    for attr in NEVER_COPIED:
        setattr(kb, attr, {"k": ELEMENT} if isinstance(getattr(kb, attr), dict) else [ELEMENT])
    kb.individuals = {"a": PARENT, "b": PARENT, "i1": FILLER}
    kb.milp.get_variable(PARENT, kbm.AtomicConcept("A"))
    return kb


def check_copy(kind, original, copied):
    if kind == SAME:
        assert copied is original
        return
    assert copied is not original and copied == original
    if kind == NEW:
        return
    for key, inner in original.items():
        assert copied[key] is not inner and list(copied[key]) == list(inner)
        assert type(copied[key]) is type(inner)
        assert all(a is b for a, b in zip(copied[key], inner))


@pytest.mark.parametrize("attr, kind", WITHOUT_ABOX.items())
def test_clone_without_abox_copies(source, attr, kind):
    copy = source.clone_without_abox()
    check_copy(kind, getattr(source, attr), getattr(copy, attr))


# with the ABox, the index of created individuals names the copy's (below)
@pytest.mark.parametrize(
    "attr, kind",
    [(a, k) for a, k in {**WITHOUT_ABOX, **WITH_ABOX}.items() if a != "concept_individual_list"],
)
def test_clone_copies(source, attr, kind):
    copy = source.clone()
    check_copy(kind, getattr(source, attr), getattr(copy, attr))


def test_what_clone_without_abox_leaves_at_the_initial_values(kbm, source):
    copy = source.clone_without_abox()
    fresh = kbm.KnowledgeBase()
    for attr in [*WITH_ABOX, *NEVER_COPIED, "individuals"]:
        assert getattr(copy, attr) == getattr(fresh, attr), attr
    # a new, empty program that keeps a copy of the display settings only
    assert copy.milp is not source.milp and copy.milp.variables == {}
    assert copy.milp.show_vars is not source.milp.show_vars
    assert list(vars(copy)) == list(vars(fresh))


def a_in_b(kb, A, B, C, d):
    kb.implies(A, B, d(1.0))


def filler_of_z(kb, A, B, C, d):
    kb.add_assertion(kb.get_individual("z"), AllSomeConcept.some("r", A), d(1.0))


def filler_of_a_outside_b(kb, A, B, C, d):
    a = kb.get_individual("a")
    kb.add_assertion(a, AllSomeConcept.some("r", A), d(1.0))
    kb.add_assertion(a, AllSomeConcept.all("r", -B), d(1.0))


def disjoint_b_c(kb, A, B, C, d):
    kb.add_concepts_disjoint(B, C)


def b_at_a(kb, A, B, C, d):
    kb.add_assertion(kb.get_individual("a"), B, d(1.0))


def transitive_r(kb, A, B, C, d):
    kb.role_is_transitive("r")


def all_r_a_along_a_chain(kb, A, B, C, d):
    ind = kb.get_individual
    kb.add_relation(ind("a"), "r", ind("b"), d(1.0))
    kb.add_relation(ind("b"), "r", ind("c"), d(1.0))
    kb.add_assertion(ind("a"), AllSomeConcept.all("r", A), d(1.0))


def crisp_a_and_r(kb, A, B, C, d):
    kb.set_crisp_concept(A)
    kb.set_crisp_role("r")


def halfway_a_and_r(kb, A, B, C, d):
    ind = kb.get_individual
    kb.add_assertion(ind("a"), A, d(0.5))
    kb.add_relation(ind("a"), "r", ind("b"), d(0.5))
    kb.add_assertion(ind("b"), B, d(1.0))


def filler_of_a(kb, A, B, C, d):
    kb.implies(A, AllSomeConcept.some("r", A), d(1.0))


def a_and_all_r_b(kb, A, B, C, d):
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))
    kb.add_assertion(kb.get_individual("a"), AllSomeConcept.all("r", B), d(1.0))


def fillers_of_a_and_unsatisfiable_b(kb, A, B, C, d):
    kb.implies(A, AllSomeConcept.some("r", A), d(1.0))
    kb.implies(B, AllSomeConcept.some("s", OperatorConcept.and_(C, -C)), d(1.0))


def a_and_all_r_all_r_b(kb, A, B, C, d):
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))
    kb.add_assertion(
        kb.get_individual("a"), AllSomeConcept.all("r", AllSomeConcept.all("r", B)), d(1.0)
    )


def feature_f(kb, A, B, C, d):
    kb.define_real_concrete_feature("f", 0, 100)


def at_least_50():
    from quorvant.vellix.concept.value_concept import ValueConcept

    return AllSomeConcept.some("r", ValueConcept.at_least_value("f", 50))


def filler_of_at_least_50(kb, A, B, C, d):
    kb.add_assertion(kb.get_individual("a"), at_least_50(), d(1.0))


def some_r_at_least_50(A, B, C):
    return at_least_50()


CUT_AT_VALUES = "solve_concrete_value_assertions"


def some_r_b(A, B, C):
    return AllSomeConcept.some("r", B)


def edges(source):
    return {
        n: {r: list(v) for r, v in i.role_relations.items()} for n, i in source.individuals.items()
    }


def solved_source(kbm, logic, fills, cut, expansion_cut_at):
    """A knowledge base in `logic` told `fills` (each given kb, A, B, C and the degree maker), then
    prepared and expanded, or with its expansion cut at the rule `cut`."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.util.constants import FuzzyLogic

    logics = {"L": FuzzyLogic.LUKASIEWICZ, "Z": FuzzyLogic.ZADEH, "C": FuzzyLogic.CLASSICAL}
    kb = kbm.KnowledgeBase()
    kb.set_logic(logics[logic])
    for fill in fills:
        fill(kb, *(AtomicConcept(n) for n in "ABC"), DegreeNumeric.get_degree)
    kb.solve_kb()
    if cut is None:
        kb.solve_abox()
    else:
        expansion_cut_at(kb, cut)
    return kb


# A copy without the ABox of a solved knowledge base, told again what the source's ABox held,
# reasons as the source did: (TBox, ABox stated on source and copy, or the pair of the source's and
# the copy's, question, answer in every logic, rule where the source's expansion was cut or None)
RESTATED_ON_A_COPY = [
    # the source's expansion created i1 with i1 : A processed, and the copy's names its filler i1
    # again: a's filler y has A(y) = 1, so B(y) >= 1, while all r.(not B) asks B(y) = 0: no model
    (a_in_b, (filler_of_z, filler_of_a_outside_b), ("least", "a", "A"), "inconsistent", None),
    # B(a) = 1 and B, C disjoint: B + C <= 1, min(B, C) = 0, not both 1: C(a) is 0
    (disjoint_b_c, b_at_a, ("greatest", "a", "C"), 0.0, None),
    # r(a, b) = r(b, c) = 1 and r transitive give r(a, c) = 1, so all r.A at a gives A(c) = 1
    (transitive_r, all_r_a_along_a_chain, ("least", "c", "A"), 1.0, None),
    # crisp declarations are the TBox's: A(a) >= 0.5 and r(a, b) >= 0.5 are 1 where crisp
    (crisp_a_and_r, halfway_a_and_r, ("least", "a", "A"), 1.0, None),
    # some r.B at a is at least r(a, b) (min, or r + B - 1 with B(b) = 1): 1 with r crisp
    (crisp_a_and_r, halfway_a_and_r, ("least", "a", some_r_b), 1.0, None),
    # A isA some r.A and A(a) = 1: a has an r-filler y with r(a, y) = A(y) = 1, and all r.B at a
    # gives B(y) = 1, so some r.B at a is 1; the source's cut left a : some r.A queued
    (filler_of_a, a_and_all_r_b, ("least", "a", some_r_b), 1.0, "rule_some"),
    # a : some r.(f >= 50) at 1 holds; the source's cut left the filler's value restriction queued
    (feature_f, filler_of_at_least_50, ("least", "a", some_r_at_least_50), 1.0, CUT_AT_VALUES),
    # told another ABox than its source's: a's r-filler y1 has an r-filler y2 with B(y2) = 1, so
    # y2 needs an s-filler where C and not C is 1: no model, in every logic
    (
        fillers_of_a_and_unsatisfiable_b,
        (a_and_all_r_b, a_and_all_r_all_r_b),
        ("least", "a", "A"),
        "inconsistent",
        None,
    ),
]


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", ["L", "Z", "C"])
@pytest.mark.parametrize(
    "tbox, abox, question, expected, cut",
    RESTATED_ON_A_COPY,
    ids=lambda x: getattr(x, "__name__", None),
)
def test_a_copy_without_the_abox_meets_its_own_abox_afresh(
    kbm,
    answer,
    matches,
    monkeypatch,
    expansion_cut_at,
    tbox,
    abox,
    question,
    expected,
    cut,
    logic,
    optimizations,
):
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.util.config_reader import ConfigReader

    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    A, B, C = (AtomicConcept(n) for n in "ABC")
    for_source, for_copy = abox if isinstance(abox, tuple) else (abox, abox)
    kb = solved_source(kbm, logic, (tbox, for_source), cut, expansion_cut_at)
    before = edges(kb)
    copy = kb.clone_without_abox()
    for_copy(copy, A, B, C, DegreeNumeric.get_degree)
    copy.solve_kb()
    copy.solve_abox()
    assert edges(kb) == before  # what the copy expands is its own
    kind, ind, concept = question
    asked = AtomicConcept(concept) if isinstance(concept, str) else concept(A, B, C)
    assert answer(copy, (kind, ind, asked)) == matches(expected)


def test_clone_adds_individuals_program_and_abox(kbm, source):
    copy = source.clone()
    # one clone per registered name: a merged individual becomes two objects
    assert list(copy.individuals) == ["a", "b", "i1"]
    a, b, i1 = (copy.individuals[n] for n in ("a", "b", "i1"))
    assert a is not PARENT and b is not PARENT and a is not b and str(a) == "a"
    # the index of created individuals, and each one's parent, name the copy's individuals
    (indexed,) = copy.concept_individual_list[0]
    assert indexed is i1 is not FILLER and i1.parent is a
    assert type(copy.concept_individual_list[0]) is SortedSet
    assert list(source.concept_individual_list[0]) == [FILLER] and FILLER.parent is PARENT
    assert (
        copy.milp is not source.milp and copy.milp.variables.keys() == source.milp.variables.keys()
    )
    for attr in NEVER_COPIED:
        assert getattr(copy, attr) == getattr(kbm.KnowledgeBase(), attr)


def test_clone_starts_from_clone_without_abox_through_the_instance(kbm):
    class Marked(kbm.KnowledgeBase):
        def clone_without_abox(self):
            copy = kbm.KnowledgeBase()
            copy.language = "marked"
            return copy

    assert Marked().clone().language == "marked"
    assert type(Marked().clone_without_abox()) is kbm.KnowledgeBase


def test_both_reset_the_variable_counter(kb):
    for operation in (kb.clone, kb.clone_without_abox):
        Variable.VARIABLE_NUMBER = 9
        operation()
        assert Variable.VARIABLE_NUMBER == 0


def test_a_none_map_fails_with_the_attribute_error(kb):
    kb.axioms_A_is_a_C = None
    with pytest.raises(AttributeError, match="items"):
        kb.clone_without_abox()


def test_string_values_still_to_rank_are_copied_but_not_once_ranked(kb):
    kb.temp_string_list.append("red")
    copy = kb.clone()
    assert copy.temp_string_list == ["red"] and copy.temp_string_list is not kb.temp_string_list
    kb.temp_string_list = kb.temp_string_concept_list = None  # ranked already
    copy = kb.clone_without_abox()
    assert copy.temp_string_list == [] and copy.temp_string_concept_list == []


def test_copied_role_assertions_name_the_copys_individuals(kbm, queries):
    from quorvant.vellix.concept.all_some_concept import AllSomeConcept
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic

    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.role_is_symmetric("r")
    a, b = kb.get_individual("a"), kb.get_individual("b")
    edge = kb.add_relation(a, "r", b, DegreeNumeric.get_degree(0.6))
    A = AtomicConcept("A")
    kb.add_assertion(b, AllSomeConcept.all("r", A), DegreeNumeric.get_degree(1.0))
    copy = kb.clone()
    (copied,) = copy.individuals["a"].role_relations["r"]
    assert copied is not edge and copied.get_object_individual() is copy.individuals["b"]
    assert copied.get_degree() is edge.get_degree()
    # reasoning on the copy adds (b, a):r to the copy's b only, so a:A >= 0.6 + 1 - 1
    copy.solve_kb()
    copy.solve_abox()
    assert b.role_relations == {}
    x = copy.milp.get_variable(copy.individuals["a"], A)
    assert copy.optimize(Expression(Term(1.0, x))).get_solution() == pytest.approx(0.6)


@pytest.mark.parametrize("first", ["source", "copy"])
def test_source_and_copy_rank_shared_string_values_alike(kbm, first):
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term
    from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType, VariableType

    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_string_concrete_feature("colour")
    a = kb.get_individual("a")
    for kind, text in [
        (RestrictionType.EXACT_VALUE, "red"),
        (RestrictionType.AT_LEAST_VALUE, "blue"),
    ]:
        restriction = kb.add_datatype_restriction(kind, text, "colour")
        kb.add_assertion(a, restriction, DegreeNumeric.get_degree(1.0))
    pair = {"source": kb, "copy": kb.clone()}
    for name in (first, "copy" if first == "source" else "source"):
        reasoner = pair[name]
        reasoner.solve_kb()
        reasoner.solve_abox()
        # blue ranks 1 and red 2; the program codes count from 0; a's colour is red's rank
        assert reasoner.order == {"blue": 1, "red": 2}
        assert reasoner.milp.string_values == {0: "blue", 1: "red"}
        filler = reasoner.individuals["a"].role_relations["colour"][0].get_object_individual()
        x = reasoner.milp.get_variable(filler, VariableType.INTEGER)
        for sign in (1.0, -1.0):
            solution = reasoner.optimize(Expression(Term(sign, x)))
            assert sign * solution.get_solution() == pytest.approx(2.0)


def disjoint_a_b(kb, A, B, C, d):
    kb.add_concepts_disjoint(A, B)
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))


def inverse_r_s(kb, A, B, C, d):
    kb.add_inverse_roles("r", "s")
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("b"), d(0.7))
    kb.add_assertion(kb.get_individual("b"), AllSomeConcept.all("t", A), d(0.9))


def r_below_s(kb, A, B, C, d):
    kb.role_implies("r", "s")
    kb.add_relation(kb.get_individual("a"), "r", kb.get_individual("b"), d(0.7))
    kb.add_assertion(kb.get_individual("a"), AllSomeConcept.all("t", A), d(0.9))


def a_equivalent_b(kb, A, B, C, d):
    kb.add_equivalent_concepts([A, B])
    kb.add_assertion(kb.get_individual("a"), A, d(0.7))


def weak_a_in_b(kb, A, B, C, d):
    kb.lukasiewicz_implies(A, B, d(0.1))
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))


def weak_a_in_b_and_c(kb, A, B, C, d):
    kb.lukasiewicz_implies(A, OperatorConcept.and_(B, C), d(0.1))
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))


def weak_a_and_b_in_c(kb, A, B, C, d):
    kb.lukasiewicz_implies(OperatorConcept.and_(A, B), C, d(0.5))
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))
    kb.add_assertion(kb.get_individual("a"), B, d(1.0))


def weak_a_and_b_in_c_prepared(kb, A, B, C, d):
    weak_a_and_b_in_c(kb, A, B, C, d)
    kb.solve_kb()


# (what the source holds, what is added to its copy, the source's question, its answer)
COPY_EDITS = [
    # nothing makes a C: a : C can be 1 (the copy's A, C disjointness is not the source's)
    (disjoint_a_b, lambda kb, A, B, C: kb.add_concepts_disjoint(A, C), ("greatest", "a", "C"), 1.0),
    # a has no t-edge to b in the source: a : A can be 0
    (inverse_r_s, lambda kb, A, B, C: kb.add_inverse_roles("r", "t"), ("least", "a", "A"), 0.0),
    # no t-edge from a: b : A can be 0
    (r_below_s, lambda kb, A, B, C: kb.role_implies("r", "t"), ("least", "b", "A"), 0.0),
    # C is no synonym of A in the source: a : C can be 0
    (
        a_equivalent_b,
        lambda kb, A, B, C: kb.add_equivalent_concepts([A, C]),
        ("least", "a", "C"),
        0.0,
    ),
    # the copy's stronger repeat is not the source's: min(1, 1 - A + B) >= 0.1 with A = 1 gives
    # B = 0.1 at least
    (
        weak_a_in_b,
        lambda kb, A, B, C: kb.lukasiewicz_implies(A, B, DegreeNumeric.get_degree(1.0)),
        ("least", "a", "B"),
        0.1,
    ),
    # likewise for B and C: B + C - 1 >= 0.1 leaves B at 0.1 with C = 1
    (
        weak_a_in_b_and_c,
        lambda kb, A, B, C: kb.lukasiewicz_implies(
            A, OperatorConcept.and_(B, C), DegreeNumeric.get_degree(0.9)
        ),
        ("least", "a", "B"),
        0.1,
    ),
    # the repeat reaches the inclusion that the source's preparation absorbed, when the copy is
    # prepared: the source keeps A and B isA C >= 0.5, and with A = B = 1 (their Lukasiewicz
    # conjunction 1) min(1, 1 - 1 + C) >= 0.5 gives C = 0.5 at least
    (
        weak_a_and_b_in_c_prepared,
        lambda kb, A, B, C: (
            kb.lukasiewicz_implies(OperatorConcept.and_(A, B), C, DegreeNumeric.get_degree(0.8)),
            kb.solve_kb(),
        ),
        ("least", "a", "C"),
        0.5,
    ),
    # the same repeat filed straight into the copy's store of general inclusions
    (
        weak_a_and_b_in_c,
        lambda kb, A, B, C: kb.add_axiom_to_C_is_a_A(
            C,
            OperatorConcept.and_(A, B),
            DegreeNumeric.get_degree(0.8),
            LogicOperatorType.LUKASIEWICZ,
        ),
        ("least", "a", "C"),
        0.5,
    ),
]


@pytest.mark.parametrize(
    "fill, edit, question, expected", COPY_EDITS, ids=lambda x: getattr(x, "__name__", None)
)
def test_an_axiom_added_to_a_copy_leaves_the_source_alone(
    kbm, answer, matches, fill, edit, question, expected
):
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import FuzzyLogic

    A, B, C = (AtomicConcept(n) for n in "ABC")
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    fill(kb, A, B, C, DegreeNumeric.get_degree)
    for copy in (kb.clone(), kb.clone_without_abox()):
        edit(copy, A, B, C)
    kind, ind, concept = question
    assert answer(kb, (kind, ind, AtomicConcept(concept))) == matches(expected)


@pytest.mark.parametrize("edited", ["copy", "source"])
def test_copies_of_a_knowledge_base_compared_by_content_keep_their_own_degrees(
    kbm, answer, matches, edited
):
    """A subclass that compares knowledge bases by what they hold (and so has no hash) is copied
    all the same, and the copy and its source still raise their own inclusions: A and B isA C
    >= 0.5 with A = B = 1 gives C = 0.5 at least, and 0.8 where the repeat at 0.8 was stated."""
    from quorvant.vellix.concept.atomic_concept import AtomicConcept

    class Compared(kbm.KnowledgeBase):
        def __eq__(self, other):
            return isinstance(other, kbm.KnowledgeBase) and self.individuals == other.individuals

    A, B, C = (AtomicConcept(n) for n in "ABC")
    source = Compared()
    weak_a_and_b_in_c_prepared(source, A, B, C, DegreeNumeric.get_degree)
    copy = source.clone()
    stronger = copy if edited == "copy" else source
    stronger.lukasiewicz_implies(OperatorConcept.and_(A, B), C, DegreeNumeric.get_degree(0.8))
    stronger.solve_kb()
    for kb in (source, copy):
        expected = 0.8 if kb is stronger else 0.5
        assert answer(kb, ("least", "a", C)) == matches(expected)


# Assertions still waiting when the copy is made: one parked at a blocked filler, or one queued
# when the expansion was cut short. Each case: (fill, cut the expansion in this rule or None,
# what is added to the copy, the question, {logic: answer}).
def chain_of_fillers(kb, A, B, C, d):
    # A isA some r.A and a : A at 1: the second filler is blocked, its existential parked
    kb.implies(A, AllSomeConcept.some("r", A), d(1.0))
    kb.add_assertion(kb.get_individual("a"), A, d(1.0))


def reach_three_fillers_down(kb, A, B, C, d):
    # B makes the second filler unlike the first, so it is unblocked and gets a filler of its own;
    # all r.all r.all r.C reaches that one
    all_ = AllSomeConcept.all
    kb.add_assertion(kb.get_individual("a"), all_("r", all_("r", B)), d(1.0))
    kb.add_assertion(kb.get_individual("a"), all_("r", all_("r", all_("r", C))), d(1.0))


def filler_by_name(kb, A, B, C, d):
    from quorvant.vellix.concept.has_value_concept import HasValueConcept

    a = kb.get_individual("a")
    kb.add_assertion(a, HasValueConcept("r", "o"), d(0.7))
    kb.add_assertion(kb.get_individual("o"), A, d(0.9))
    kb.add_assertion(a, AllSomeConcept.all("r", B), d(1.0))


def nothing(kb, A, B, C, d):
    pass


# chain: every degree is 1, so a has an r-chain of three with C at its end: some r.some r.some r.C
# is 1 in every logic. filler_by_name: r(a, o) >= 0.7 and A(o) >= 0.9, so a : some r.A is at least
# 0.7 + 0.9 - 1 under Lukasiewicz logic, min(0.7, 0.9) under Zadeh logic, 1 under classical logic.
WAITING = [
    (chain_of_fillers, None, reach_three_fillers_down, "chain", {"L": 1.0, "Z": 1.0, "C": 1.0}),
    (filler_by_name, "rule_some", nothing, "filler", {"L": 0.6, "Z": 0.7, "C": 1.0}),
]


@pytest.mark.parametrize("optimizations", [1, 0])
@pytest.mark.parametrize("logic", ["L", "Z", "C"])
@pytest.mark.parametrize(
    "fill, cut, edit, question, expected", WAITING, ids=lambda x: getattr(x, "__name__", None)
)
def test_a_copy_expands_the_assertions_still_waiting_on_its_own_individuals(
    kbm,
    answer,
    matches,
    monkeypatch,
    expansion_cut_at,
    fill,
    cut,
    edit,
    question,
    expected,
    logic,
    optimizations,
):
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.util.config_reader import ConfigReader

    monkeypatch.setattr(ConfigReader, "OPTIMIZATIONS", optimizations)
    A, B, C = (AtomicConcept(n) for n in "ABC")
    some = AllSomeConcept.some
    concept = {"chain": some("r", some("r", some("r", C))), "filler": some("r", A)}[question]
    kb = solved_source(kbm, logic, (fill,), cut, expansion_cut_at)
    before = edges(kb)
    copy = kb.clone()
    edit(copy, A, B, C, DegreeNumeric.get_degree)
    copy.solve_kb()
    copy.solve_assertions()
    assert answer(copy, ("least", "a", concept)) == matches(expected[logic])
    assert edges(kb) == before  # the copy's expansion left the source's individuals alone


@pytest.mark.parametrize("logic", ["L", "Z", "C"])
def test_a_copy_releases_what_a_block_of_the_source_held_back(kbm, answer, matches, logic):
    # r's domain B, A isA some r.A, a : A at 1: an r-chain of degree 1 below a, each element B.
    # The source's second filler, blocked once the domain made it like the first, holds back the
    # third; the question grows the labels along the chain and releases them, in the copy as
    # in the source: a : some r.some r.some r.some r.some r.B is 1 in every logic.
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import FuzzyLogic

    A, B = AtomicConcept("A"), AtomicConcept("B")
    kb = kbm.KnowledgeBase()
    kb.set_logic(
        {"L": FuzzyLogic.LUKASIEWICZ, "Z": FuzzyLogic.ZADEH, "C": FuzzyLogic.CLASSICAL}[logic]
    )
    kb.role_domain("r", B)
    kb.implies(A, AllSomeConcept.some("r", A), DegreeNumeric.get_degree(1.0))
    kb.add_assertion(kb.get_individual("a"), A, DegreeNumeric.get_degree(1.0))
    kb.solve_kb()
    kb.solve_abox()

    def state(source):
        fields = ("parent", "directly_blocked", "indirectly_blocked", "blocking_ancestor", "label")
        return {
            n: [str(getattr(i, f, None)) for f in fields] for n, i in source.individuals.items()
        }

    before = state(kb)
    concept = B
    for _ in range(5):
        concept = AllSomeConcept.some("r", concept)
    copy = kb.clone()
    assert answer(copy, ("least", "a", concept)) == matches(1.0)
    copy.solve_kb()
    copy.solve_assertions()
    assert state(kb) == before


@pytest.mark.parametrize("merging", ["copy", "source"])
def test_negated_value_restrictions_stay_with_their_own_knowledge_base(
    kbm, answer, matches, expansion_cut_at, merging
):
    # r functional, x : some r.not(f >= 50) and x : all r.(f = 70), both at 1: x's one r-filler
    # has the value 70, so (f >= 50) is 1 there and its complement 0, not 1: no model. The
    # expansion is cut before the value restrictions are encoded; one side then merges that
    # filler into a new named one, which takes the filler's negated restriction along; the
    # other side, resumed, must still encode it on its own filler.
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import FuzzyLogic, RestrictionType

    d = DegreeNumeric.get_degree
    kb = kbm.KnowledgeBase()
    kb.set_logic(FuzzyLogic.LUKASIEWICZ)
    kb.define_real_concrete_feature("f", 0, 100)
    kb.role_is_functional("r")
    x = kb.get_individual("x")
    at_least = kb.add_datatype_restriction(RestrictionType.AT_LEAST_VALUE, 50, "f")
    exactly = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, 70, "f")
    kb.add_assertion(x, AllSomeConcept.some("r", -at_least), d(1.0))
    kb.add_assertion(x, AllSomeConcept.all("r", exactly), d(1.0))
    kb.solve_kb()
    expansion_cut_at(kb, "solve_concrete_value_assertions")
    pair = {"source": kb, "copy": kb.clone()}
    merger = pair.pop(merging)
    merger.add_relation(merger.get_individual("x"), "r", merger.get_individual("b"), d(1.0))
    merger.solve_kb()
    merger.solve_abox()
    (other,) = pair.values()
    assert answer(other, ("least", "x", AllSomeConcept.some("r", exactly))) == matches(
        "inconsistent"
    )
