"""Whether the TBox is acyclic: the dependency graph over atomic concepts and synonyms."""

import pytest
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.primitive_concept_definition import PrimitiveConceptDefinition
from quorvant.vellix.util.constants import FuzzyLogic, LogicOperatorType

A, B, D = (AtomicConcept(name) for name in "ABD")


def include(kb, name, concept):
    pcd = PrimitiveConceptDefinition(name, concept, LogicOperatorType.LUKASIEWICZ, 1.0)
    kb.t_inclusions.setdefault(name, set()).add(pcd)


@pytest.fixture
def kb(kbm):
    kb = kbm.KnowledgeBase()
    for name in "ABD":
        kb.get_concept(name)
    return kb


def test_empty_tbox_is_acyclic(kb):
    assert kb.is_tbox_acyclic() is True
    assert kb.get_A_t_C() == {"A": 0, "B": 1, "D": 2}


def test_inclusions_both_ways_make_a_cycle(kb):
    include(kb, "A", B)
    assert kb.is_tbox_acyclic() is True
    include(kb, "B", A)
    assert kb.is_tbox_acyclic() is False


def test_domains_of_used_roles_and_their_ancestors_are_followed(kb):
    include(kb, "A", AllSomeConcept.some("r", B))
    kb.role_implies("r", "s")
    kb.create_roles_with_all_parents()
    kb.role_range("s", D)
    include(kb, "D", A)  # A -> D through the ancestor's range, D -> A
    assert kb.is_tbox_acyclic() is False


@pytest.mark.parametrize("transitive, acyclic", [(True, False), (False, True)])
def test_an_abox_concept_over_a_transitive_role_carries_itself_on(kb, transitive, acyclic):
    # an edge of t carries all t.A to the next individual, and its own edges with it: t -> t
    if transitive:
        kb.role_is_transitive("t")
    kb.add_assertion(
        kb.get_individual("a"), AllSomeConcept.all("t", A), DegreeNumeric.get_degree(1.0)
    )
    assert kb.is_tbox_acyclic() is acyclic


@pytest.mark.parametrize("where", ["inclusion", "definition"])
def test_a_synonym_on_a_link_makes_the_tbox_cyclic(kb, where):
    kb.t_synonyms["A"] = {"B"}
    if where == "inclusion":
        include(kb, "A", B)
    else:
        kb.t_definitions["A"] = AllSomeConcept.some("r", B)
    assert kb.is_tbox_acyclic() is False


def test_synonyms_and_disjointness_are_links(kb):
    include(kb, "B", AllSomeConcept.some("r", D))
    include(kb, "D", A)
    assert kb.is_tbox_acyclic() is True
    kb.t_synonyms.update({"A": {"B"}, "B": {"A"}})  # A unfolds as B: A -> B -> D -> A
    assert kb.is_tbox_acyclic() is False
    kb.t_synonyms.clear()
    kb.t_disjoints.update({"A": {"B"}, "B": {"A"}})
    assert kb.is_tbox_acyclic() is False


@pytest.mark.parametrize("logic", [FuzzyLogic.LUKASIEWICZ, FuzzyLogic.ZADEH])
@pytest.mark.parametrize("cycle", ["synonym", "disjoint"])
def test_cycles_through_synonyms_and_disjointness_end(kbm, queries, logic, cycle):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    if cycle == "synonym":  # A = B, B isA some r C, C isA some r A
        kb.define_concept("A", AtomicConcept("B"))
        kb.implies(
            AtomicConcept("B"),
            AllSomeConcept.some("r", AtomicConcept("C")),
            DegreeNumeric.get_degree(1.0),
        )
        kb.implies(AtomicConcept("C"), AllSomeConcept.some("r", A), DegreeNumeric.get_degree(1.0))
    else:  # A isA some r B; B, D disjoint; D isA some r A
        kb.implies(A, AllSomeConcept.some("r", B), DegreeNumeric.get_degree(1.0))
        kb.add_concepts_disjoint(B, D)
        kb.implies(D, AllSomeConcept.some("r", A), DegreeNumeric.get_degree(1.0))
    kb.add_assertion(kb.get_individual("a"), A, DegreeNumeric.get_degree(1.0))
    # the expansion ends (blocking) and a is fully in A
    assert queries.least_degree(kb, "a", A) == pytest.approx(1.0, abs=1e-6)


# An edge that an expansion makes into a named individual (a has-value) reaches it back through
# the role's inverse: a universal restriction over the inverse asserted of that individual (stated,
# or made by nominal absorption from some r.{c} isA D) puts D on the edge's subject, which makes
# the next one. By hand, in every logic: a r a and a r c at 1 is a finite model with D(a) = 1.
HAS_VALUE_LOOPS = {
    "inverse": lambda kb: (
        kb.add_inverse_roles("r", "t"),
        kb.add_assertion(
            kb.get_individual("c"), AllSomeConcept.all("t", D), DegreeNumeric.get_degree(1.0)
        ),
    ),
    "symmetric": lambda kb: (
        kb.role_is_symmetric("r"),
        kb.add_assertion(
            kb.get_individual("c"), AllSomeConcept.all("r", D), DegreeNumeric.get_degree(1.0)
        ),
    ),
    "nominal-absorption": lambda kb: kb.lukasiewicz_implies(
        HasValueConcept("r", "c"), D, DegreeNumeric.get_degree(1.0)
    ),
    # the edge back is one of t, and so one of its parent s
    "parent-of-the-inverse": lambda kb: (
        kb.add_inverse_roles("r", "t"),
        kb.role_implies("t", "s"),
        kb.add_assertion(
            kb.get_individual("c"), AllSomeConcept.all("s", D), DegreeNumeric.get_degree(1.0)
        ),
    ),
    # c is A, and A isA all t.D unfolds the restriction there
    "unfolded-at-the-individual": lambda kb: (
        kb.add_inverse_roles("r", "t"),
        kb.implies(A, AllSomeConcept.all("t", D), DegreeNumeric.get_degree(1.0)),
        kb.add_assertion(kb.get_individual("c"), A, DegreeNumeric.get_degree(1.0)),
    ),
}


@pytest.mark.parametrize("logic", list(FuzzyLogic))
@pytest.mark.parametrize("loop", list(HAS_VALUE_LOOPS))
def test_a_has_value_edge_back_through_an_inverse_restriction_ends(kbm, queries, logic, loop):
    kb = kbm.KnowledgeBase()
    kb.set_logic(logic)
    # D isA some r.(r : c)
    kb.implies(
        D, AllSomeConcept.some("r", HasValueConcept("r", "c")), DegreeNumeric.get_degree(1.0)
    )
    HAS_VALUE_LOOPS[loop](kb)
    kb.add_assertion(kb.get_individual("a"), D, DegreeNumeric.get_degree(1.0))
    assert queries.least_degree(kb, "a", D) == pytest.approx(1.0, abs=1e-6)
