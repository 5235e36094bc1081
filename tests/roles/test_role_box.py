"""The role box: properties, inverses, inclusions and the closures taken before reasoning."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.truth_concept import TruthConcept


def test_symmetric_role_is_equivalent_to_its_generated_inverse(kb):
    kb.role_is_symmetric("R")
    kb.role_is_symmetric("R")  # the same generated inverse again
    assert kb.abstract_roles == {"R", "R@inverse"} and kb.symmetric_roles == {"R"}
    assert kb.inverse_roles == {"R": {"R@inverse"}, "R@inverse": {"R"}}
    assert kb.roles_with_parents == {"R": {"R@inverse": 1.0}, "R@inverse": {"R": 1.0}}


def test_inverse_functional_roles(kb):
    kb.role_is_inverse_functional("R")
    assert kb.inverse_functional_roles == {"R"}
    assert kb.functional_roles == {"R@inverse"} and kb.abstract_roles == {"R", "R@inverse"}
    kb.add_inverse_roles("S", "T")
    kb.add_inverse_roles("S", "U")
    kb.role_is_inverse_functional("S")  # existing inverses become functional, nothing generated
    assert kb.functional_roles == {"R@inverse", "T", "U"} and "S@inverse" not in kb.abstract_roles


def test_similarity_and_equivalence_relations(kb):
    kb.add_equivalence_relation("E")
    kb.add_equivalence_relation("E")
    for roles in (kb.reflexive_roles, kb.symmetric_roles, kb.transitive_roles):
        assert roles == {"E"}
    assert kb.similarity_relations == {"E"} and kb.abstract_roles == {"E", "E@inverse"}


def test_domain_and_range_never_store_top(kb):
    a = AtomicConcept("A")
    kb.role_domain("R", TruthConcept.get_top())
    kb.role_domain("R", a)
    kb.role_domain("R", AtomicConcept("A"))
    kb.role_range("R", TruthConcept.get_top())
    assert kb.domain_restrictions == {"R": {a}} and kb.range_restrictions == {}


@pytest.mark.parametrize(
    "pairs, expected",
    [
        # two inverses of one role are equivalent: whatever is inverse of one is of the other
        ([("R", "S"), ("T", "S")], {"R": {"S"}, "S": {"R", "T"}, "T": {"S"}}),
        (
            [("R", "S"), ("R", "T"), ("U", "S")],
            {"R": {"S", "T"}, "S": {"R", "U"}, "T": {"R", "U"}, "U": {"S", "T"}},
        ),
        (
            [("R", "S"), ("T", "S"), ("R", "V")],
            {"R": {"S", "V"}, "S": {"R", "T"}, "T": {"S", "V"}, "V": {"R", "T"}},
        ),
        ([("R", "R")], {"R": {"R"}}),
    ],
)
def test_inverse_map_closes_over_equivalent_roles(kb, pairs, expected):
    for role, inverse in pairs:
        kb.add_inverse_roles(role, inverse)
    assert kb.inverse_roles == expected
    assert kb.get_inverses_of_inverse_role("X") is None


def test_role_inclusions_keep_the_largest_degree_as_float(kb, traces):
    kb.role_implies("r", "r")
    kb.role_implies("r", "s", 0.5)
    kb.role_implies("r", "s", 0.75)
    kb.role_implies("r", "s", 0.6)
    kb.role_implies("t", "s", 1)  # an integer degree enters as a float
    assert kb.roles_with_parents == {"r": {"s": 0.75}, "t": {"s": 1.0}}
    assert type(kb.roles_with_parents["t"]["s"]) is float
    assert traces == ["Add: r ==> s, 0.5", "Add: r ==> s, 0.75", "Add: t ==> s, 1.0"]
    p_list = {}
    assert kb.role_subsumes_bool("s", "r", 0.5, p_list) is True
    assert p_list == {"r": {"s": 0.5}} and traces[-1] == "Add tmp: r ==> s, 0.5"
    assert kb.role_subsumes_bool("s", "r", 0.75) is False
    assert kb.role_subsumes_bool("s", "r", 0.8) is True


@pytest.mark.parametrize(
    "inclusions, transitive, all_parents, trans_children",
    [
        # a chain composes by the Lukasiewicz t-norm: 0.8 + 0.9 - 1
        (
            [("A", "B", 0.8), ("B", "C", 0.9)],
            set(),
            {"A": {"B": 0.8, "C": 0.7}, "B": {"C": 0.9}},
            {},
        ),
        # a diamond keeps the best chain: via B 0.9 + 0.9 - 1 = 0.8, via C 0.6 + 1.0 - 1 = 0.6
        (
            [("A", "B", 0.9), ("A", "C", 0.6), ("B", "D", 0.9), ("C", "D", 1.0)],
            {"A"},
            {"A": {"B": 0.9, "D": 0.8, "C": 0.6}, "B": {"D": 0.9}, "C": {"D": 1.0}},
            {"B": ["A"], "D": ["A"], "C": ["A"]},
        ),
        # a cycle: no role is its own ancestor
        (
            [("A", "B", 1.0), ("B", "A", 1.0)],
            {"A", "B"},
            {"A": {"B": 1.0}, "B": {"A": 1.0}},
            {"B": ["A"], "A": ["B"]},
        ),
        # degrees above 1 around a cycle: composed degrees stop at 1 and the walk ends
        (
            [("A", "B", 1.5), ("B", "A", 1.5), ("B", "C", 1.5)],
            set(),
            {"A": {"B": 1.5, "C": 1.0}, "B": {"A": 1.5, "C": 1.5}},
            {},
        ),
    ],
)
def test_role_parent_closure(kb, inclusions, transitive, all_parents, trans_children):
    for sub, sup, degree in inclusions:
        kb.role_implies(sub, sup, degree)
    kb.transitive_roles.update(transitive)
    kb.create_roles_with_all_parents()
    kb.create_roles_with_trans_children()
    # same ancestors in discovery order, degrees up to rounding
    got = kb.roles_with_all_parents
    assert {k: list(v) for k, v in got.items()} == {k: list(v) for k, v in all_parents.items()}
    for role, ancestors in all_parents.items():
        assert got[role] == pytest.approx(ancestors)
    assert kb.roles_with_trans_children == trans_children


def test_inclusion_degree_keeps_a_negative_composition(kb):
    kb.role_implies("A", "B", 0.5)
    kb.role_implies("B", "C", 0.25)
    kb.create_roles_with_all_parents()
    assert kb.get_inclusion_degree("A", "C") == pytest.approx(-0.25)
    assert kb.get_inclusion_degree("A", "A") == 0.0 and kb.get_inclusion_degree("Z", "A") == 0.0


def test_closure_walk_survives_a_role_emptying_the_lists_it_sees(python):
    # a role name whose comparison empties every list holding one of its (parent, degree) pairs,
    # as code reaching the walk's own copies through the collector may; a new pair then takes
    # the freed one's place
    out = python("""
        import gc
        from quorvant.vellix.knowledge_base import KnowledgeBase

        armed, kept = [], []

        class Role(str):
            __hash__ = str.__hash__

            def __eq__(self, other):
                if armed and str.__eq__(self, "t"):
                    armed.clear()
                    for o in gc.get_objects():
                        if type(o) is list and any(
                            type(x) is tuple and len(x) == 2 and x[0] is self for x in o
                        ):
                            o.clear()
                    kept.append((self, float("5")))
                return str.__eq__(self, other)

        r, s, t = Role("r"), Role("s"), Role("t")
        kb = KnowledgeBase()
        kb.role_implies(r, s, 0.5)
        kb.role_implies(s, t, 0.6)
        armed.append(True)
        kb.create_roles_with_all_parents()
        print(round(kb.get_inclusion_degree(r, s), 9), round(kb.get_inclusion_degree(r, t), 9))
    """)
    assert out.split() == ["0.5", "0.1"]


def test_functionality_passes_only_from_direct_parents_of_degree_one(kb):
    kb.role_is_functional("F")
    kb.role_implies("A", "F")
    kb.role_implies("B", "F", 0.9)
    kb.role_implies("C", "A")  # F is an ancestor of C only through A
    kb.create_roles_with_all_parents()
    assert kb.functional_roles == {"F", "A", "C"}


def test_inverse_inclusions_and_transitive_inverses(kb, edges):
    for role, inverse in (("A", "Ai"), ("B", "Bi"), ("C", "Ci"), ("D", "Di")):
        kb.add_inverse_roles(role, inverse)
    kb.role_implies("A", "B", 0.7)
    kb.role_implies("C", "D", 1)  # an integer degree must not break the closure
    kb.role_is_transitive("A")
    kb.solve_inverse_roles()
    assert kb.roles_with_parents["Ai"] == {"Bi": 0.7} and kb.roles_with_parents["Ci"] == {"Di": 1.0}
    assert "Ai" in kb.transitive_roles


def test_inverse_role_assertions(kb, edges):
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric

    kb.add_inverse_roles("R", "S")
    kb.add_inverse_roles("R", "T")
    a, b = kb.get_individual("a"), kb.get_individual("b")
    kb.add_relation(a, "R", b, DegreeNumeric.get_degree(0.6))
    edges.clear()
    kb.form_inv_role_relations()
    assert sorted((r.get_role_name(), str(r.get_subject_individual())) for r in edges) == [
        ("S", "b"),
        ("T", "b"),
    ]
    # x(a,b:R) - x(b,a:S) = 0 for each inverse
    assert len(kb.milp.constraints) == 2
