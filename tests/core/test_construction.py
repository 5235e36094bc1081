"""A new knowledge base: its attributes in creation order with their initial values."""

import traceback

import pytest
from quorvant.vellix.milp.milp_helper import MILPHelper
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import BlockingDynamicType, KnowledgeBaseRules

COUNTERS = [
    "max_depth",
    "num_assertions",
    "num_defined_concepts",
    "num_defined_individuals",
    "num_relations",
    "old_01_variables",
    "old_binary_variables",
]
FLAGS = [
    "CLASSIFIED",
    "ABOX_EXPANDED",
    "KB_LOADED",
    "KB_UNSAT",
    "concrete_fuzzy_concepts",
    "lazy_unfondable",
    "show_language",
    "acyclic_tbox",
    "blocking_dynamic",
    "rule_acyclic_tbox",
]
LISTS = [
    "applied_trans_role_rules",
    "assertions",
    "exist_assertions",
    "positive_concrete_value_assertions",
    "t_G",
    "axioms_C_equiv_D",
    "temp_string_concept_list",
    "temp_string_list",
    "tmp_features",
    "nodes_classification",
]
SETS = [
    "abstract_roles",
    "reflexive_roles",
    "symmetric_roles",
    "transitive_roles",
    "concrete_roles",
    "functional_roles",
    "inverse_functional_roles",
    "similarity_relations",
    "processed_assertions",
]
DICTS = [
    "atomic_concepts",
    "concept_individual_list",
    "blocked_assertions",
    "blocked_exist_assertions",
    "directly_blocked_children",
    "concrete_concepts",
    "concrete_features",
    "disjoint_variables",
    "fuzzy_numbers",
    "individuals",
    "inverse_roles",
    "labels_with_nodes",
    "modifiers",
    "number_of_concepts",
    "number_of_roles",
    "t_disjoints",
    "t_definitions",
    "t_inclusions",
    "t_synonyms",
    "temp_relations_list",
    "subsumption_flags",
    "order",
    "truth_constants",
    "r_successors",
    "domain_restrictions",
    "range_restrictions",
    "roles_with_all_parents",
    "roles_with_parents",
    "roles_with_trans_children",
]
LATE_DICTS = [
    "x_prime_individuals",
    "y_prime_individuals",
    "axioms_A_equiv_C",
    "axioms_A_is_a_B",
    "axioms_A_is_a_C",
    "axioms_C_is_a_A",
    "axioms_C_is_a_D",
    "axioms_to_do_A_is_a_B",
    "axioms_to_do_A_is_a_C",
    "axioms_to_do_C_is_a_A",
    "axioms_to_do_C_is_a_D",
    "axioms_to_do_tmp_A_is_a_C",
    "axioms_to_do_tmp_C_is_a_A",
    "axioms_to_do_tmp_C_is_a_D",
]
ORDER = [
    "language",
    "t_box_information",
    "milp",
    "blocking_type",
    *COUNTERS,
    *FLAGS,
    *LISTS,
    *SETS,
    *DICTS,
    "rules_applied",
    *LATE_DICTS,
]


def test_attributes_in_creation_order_with_initial_values(kb):
    state = vars(kb)
    assert len(ORDER) == 84 and list(state) == ORDER
    assert state["language"] == "" and state["t_box_information"] is None
    assert type(state["milp"]) is MILPHelper
    assert state["blocking_type"] is BlockingDynamicType.DOUBLE_BLOCKING
    assert [state[c] for c in COUNTERS] == [1, 0, 0, 0, 0, 0, 0]
    assert all(state[f] is False for f in FLAGS)
    for names, kind in ((LISTS, list), (SETS, set), (DICTS + LATE_DICTS, dict)):
        assert all(type(state[n]) is kind and not state[n] for n in names)
    assert list(state["rules_applied"].items()) == [(r, 0) for r in KnowledgeBaseRules]
    with pytest.raises(AttributeError):
        _ = kb.lazy_unfoldable


def test_no_container_is_shared(kbm):
    first, second = kbm.KnowledgeBase(), kbm.KnowledgeBase()
    containers = [v for v in vars(first).values() if isinstance(v, (list, set, dict))]
    assert len({id(c) for c in containers}) == len(containers) == 10 + 9 + 44
    first.assertions.append(1)
    first.individuals["a"] = 1
    assert second.assertions == [] and second.individuals == {}
    assert first.milp is not second.milp


def test_construction_resets_the_variable_counter(kbm):
    other = kbm.KnowledgeBase()
    Variable.VARIABLE_NUMBER = 17
    kbm.KnowledgeBase()
    assert Variable.VARIABLE_NUMBER == 0 and other.max_depth == 1


def test_failing_step_propagates_after_the_counter_reset(kbm, monkeypatch):
    def broken():
        raise RuntimeError("no program")

    # the module reads MILPHelper from its own namespace at the moment of use
    monkeypatch.setattr(kbm, "MILPHelper", broken)
    Variable.VARIABLE_NUMBER = 5
    with pytest.raises(RuntimeError, match="no program") as error:
        kbm.KnowledgeBase()
    assert Variable.VARIABLE_NUMBER == 0
    frames = [f.name for f in traceback.extract_tb(error.value.__traceback__)]
    assert "__init__" in frames
