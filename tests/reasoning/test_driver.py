"""The reasoning driver: preparation, the main loop and the expansion of existential
assertions into new individuals. The rules themselves are recorders here."""

import gc

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.all_some_concept import AllSomeConcept
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.concept.has_value_concept import HasValueConcept
from quorvant.vellix.concept.operator_concept import OperatorConcept
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.exception.inconsistent_ontology_exception import (
    InconsistentOntologyException,
)
from quorvant.vellix.exception.reasoning_error import ReasoningError
from quorvant.vellix.individual.created_individual import CreatedIndividual
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util import constants
from quorvant.vellix.util.config_reader import ConfigReader
from quorvant.vellix.util.constants import ConceptType, FuzzyLogic

A, B, C = AtomicConcept("A"), AtomicConcept("B"), AtomicConcept("C")
SOME_R_A = AllSomeConcept.some("r", A)
HAS_VALUE = HasValueConcept("r", "b")
EXACT_VALUE = ValueConcept.exact_value("f", 3)
# A complemented conjunction as such: no row of the dispatch tests for it.
NOT_AND = OperatorConcept(ConceptType.COMPLEMENT, [OperatorConcept.and_(A, B)])


def d(value):
    return DegreeNumeric.get_degree(value)


@pytest.fixture
def recording(kbm, monkeypatch):
    """A knowledge base whose rules and end steps record what reaches them; blocking is
    decided by the set `blocked` of individual names."""
    calls, blocked = [], set()

    class Recording(kbm.KnowledgeBase):
        def get_correct_version_of_individual(self, ass):
            pass

        def rule_atomic(self, ass):
            calls.append(("rule_atomic", str(ass.get_concept()), str(ass.get_individual())))

        def rule_some(self, ass):
            calls.append(("rule_some", str(ass.get_concept()), str(ass.get_individual())))

        def rule_ass_nom(self, a, c, v):
            calls.append(("rule_ass_nom", str(c), str(a), v))

        def solve_concrete_value_assertions(self):
            calls.append(("values", list(self.positive_concrete_value_assertions)))

    decided = staticmethod(lambda ind, kb: str(ind) in blocked)
    monkeypatch.setattr(kbm.CreatedIndividualHandler, "is_indirectly_blocked", decided)
    monkeypatch.setattr(kbm.CreatedIndividualHandler, "is_blocked", decided)
    kb = Recording()
    posted = []
    add_new_constraint = kb.milp.add_new_constraint

    def record(*args):
        if len(args) == 1:
            posted.append(args[0])
        add_new_constraint(*args)

    kb.milp.add_new_constraint = record
    return kb, calls, blocked, posted


# The visit of one assertion: (concept, degree, individual, processed before), then what the
# loop leaves: (processed, labelled, rules run, constraints posted for it, where it waits).
VISITS = {
    "degree zero": ((A, 0.0, "a", False), (True, False, [], 0, None)),
    "parked": ((A, 0.7, "i7", False), (False, False, [], 0, "blocked")),
    "already processed": ((A, 0.7, "a", True), (True, False, [], 1, None)),
    # a queued one joins the label, for the individuals identified with its individual later
    "queued": ((SOME_R_A, 0.7, "a", False), (False, True, [], 1, "exist")),
    "has-value queued": ((HAS_VALUE, 0.7, "a", False), (False, True, [], 1, "exist")),
    "dispatched": ((A, 0.7, "a", False), (True, True, ["rule_atomic"], 1, None)),
    "value restriction": ((EXACT_VALUE, 0.7, "a", False), (True, True, [], 1, "values")),
    "warned": ((NOT_AND, 0.7, "a", False), (True, True, [], 1, None)),
}


@pytest.mark.parametrize("given, expected", VISITS.values(), ids=VISITS.keys())
def test_visit_of_one_assertion(recording, reports, given, expected):
    kb, calls, blocked, posted = recording
    concept, degree, name, before = given
    processed, labelled, rules, constraints, waits = expected
    ind = kb.get_individual("a") if name == "a" else CreatedIndividual(name, None, "r")
    blocked.add("i7")
    ass = Assertion(ind, concept, d(degree))
    if before:
        kb.mark_process_assertion(ass)
    queued = []

    def take_queue():
        queued.extend(kb.exist_assertions)
        kb.exist_assertions.clear()

    kb.solve_one_exist_assertion = take_queue
    kb.assertions.append(ass)  # bypasses add_assertion, which drops a zero degree
    kb.solve_assertions()

    assert kb.is_assertion_processed(ass) is processed
    assert (concept in ind.get_concepts()) is labelled
    assert [c[0] for c in calls if c[0].startswith("rule")] == rules
    assert sum(p is ass for p in posted) == constraints
    assert kb.assertions == [] and calls[-1][0] == "values"
    waiting = {"blocked": kb.blocked_assertions.get("i7", []), "exist": queued}
    waiting["values"] = calls[-1][1]
    assert [w for w, found in waiting.items() if ass in found] == ([waits] if waits else [])
    warned = concept is NOT_AND
    assert reports == ([("warning", "Warning: Assertion with type COMPLEMENT")] if warned else [])


def test_visits_are_traced(recording, traces):
    kb, _, blocked, _ = recording
    a, i7 = kb.get_individual("a"), CreatedIndividual("i7", None, "r")
    blocked.add("i7")
    zero, parked, done = Assertion(a, B, d(0.0)), Assertion(i7, A, d(0.5)), Assertion(a, A, d(0.5))
    kb.mark_process_assertion(done)
    kb.assertions.extend([zero, parked, done])
    traces.clear()
    kb.solve_assertions()
    sep = constants.SEPARATOR
    assert traces == [
        f"{sep}Processing assertion{sep}",
        str(zero),
        f"Add assertion to processed_assertions: {kb.milp.get_number_for_assertion(zero)}",
        f"{sep}Assertion completed{sep}",
        f"{sep}Processing assertion{sep}",
        str(parked),
        "Direct Blocking status UNCHECKED",
        "Indirect Blocking status UNCHECKED",
        "Skipping assertion (it has an indirectly blocked individual)",
        f"{sep}Processing assertion{sep}",
        str(done),
        f"Assertion (without the degree): {done} already processed.",
    ]


@pytest.mark.parametrize(
    "name, concept",
    [
        ("a", A),
        ("a:b", AtomicConcept("C")),  # the individual's length keeps "a:b" + "C" from "a" + "b:C"
        ("a", AtomicConcept("b:C")),
        ("ïndïvïdüal", AtomicConcept("Çoncept")),  # length in characters, text in UTF-8
        ("i" * 70, AllSomeConcept.all("r", AtomicConcept("D" * 70))),  # past one 128-byte block
    ],
)
def test_processed_assertions_are_marked_by_the_programs_own_number(kb, name, concept):
    ass = Assertion(kb.get_individual(name), concept, d(0.5))
    kb.mark_process_assertion(ass)
    assert kb.processed_assertions == {kb.milp.get_number_for_assertion(ass)}
    assert kb.is_assertion_processed(Assertion(kb.get_individual(name), concept, d(1.0)))


def test_assertions_added_during_a_pass_are_visited_in_it(recording):
    kb, calls, _, _ = recording
    a, b = kb.get_individual("a"), kb.get_individual("b")
    passes = []

    def rule_atomic(ass):
        calls.append(("rule_atomic", str(ass.get_concept()), str(ass.get_individual())))
        if ass.get_concept() == A:
            kb.add_assertion(b, C, d(0.4))

    kb.rule_atomic = rule_atomic
    kb.solve_one_exist_assertion = lambda: passes.append(len(calls))
    kb.labels_with_nodes["b"] = {"n1"}
    kb.add_assertion(a, A, d(0.5))
    kb.add_assertion(a, B, d(0.5))
    kb.add_assertion(a, A, d(0.9))  # the same assertion again: posted, not expanded again
    kb.solve_assertions()
    assert calls == [
        ("rule_atomic", "A", "a"),
        ("rule_atomic", "B", "a"),
        ("rule_atomic", "C", "b"),
        ("rule_ass_nom", "C", "b", "n1"),
        ("values", []),
    ]
    assert passes == [4]  # one pass, one expansion call


def test_solve_abox_expands_once_and_refuses_an_unsatisfiable_kb(recording):
    kb, calls, _, _ = recording
    kb.add_assertion(kb.get_individual("a"), A, d(0.5))
    kb.KB_UNSAT = True
    for _ in range(2):
        with pytest.raises(InconsistentOntologyException, match="^Unsatisfiable fuzzy KB$"):
            kb.solve_abox()
    assert kb.ABOX_EXPANDED is False and len(kb.assertions) == 1 and calls == []
    kb.KB_UNSAT = False
    kb.solve_abox()
    kb.solve_abox()
    assert kb.ABOX_EXPANDED is True and [c[0] for c in calls] == ["rule_atomic", "values"]


STEPS = [
    "compute_language",
    "convert_strings_into_integers",
    "solve_inverse_roles",
    "solve_role_inclusion_axioms",
    "solve_reflexive_roles",
    "solve_functional_roles",
    "preprocess_tbox",
    "print_tbox",
    "compute_blocking_type",
]


@pytest.mark.parametrize("logic", [None, FuzzyLogic.ZADEH])
@pytest.mark.parametrize("debug", [False, True])
def test_solve_kb_runs_its_steps_in_order(kbm, monkeypatch, logic, debug):
    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", debug)
    monkeypatch.setattr(constants, "KNOWLEDGE_BASE_SEMANTICS", logic)
    done = []

    def step(name):
        return lambda self, *args: done.append((name, args, self.KB_LOADED))

    Recording = type("Recording", (kbm.KnowledgeBase,), {s: step(s) for s in STEPS})
    Recording.set_logic = lambda self, lg: done.append(("set_logic", (lg,), self.KB_LOADED))
    kb = Recording()
    kb.solve_kb()
    expected = [s for s in STEPS if debug or s != "print_tbox"]
    if logic is None:
        expected.insert(0, "set_logic")
    assert [s for s, _, _ in done] == expected
    assert all(args == () and not loaded for s, args, loaded in done if s != "set_logic")
    if logic is None:
        assert done[0] == ("set_logic", (FuzzyLogic.LUKASIEWICZ,), False)
    assert kb.KB_LOADED is True
    kb.solve_kb()  # no guard: every step again
    assert len(done) == 2 * len(expected)


def queue_of(kb, *items):
    """Existential assertions for (individual, processed before) pairs, queued in order; a
    processed one is about another filler, since the processed mark ignores the degree."""
    for ind, processed in items:
        ass = Assertion(ind, AllSomeConcept.some("r", B) if processed else SOME_R_A, d(0.5))
        if processed:
            kb.mark_process_assertion(ass)
        kb.exist_assertions.append(ass)
    return list(kb.exist_assertions)


def test_existential_expansion_drops_parks_and_expands_one_per_call(recording, traces):
    kb, calls, blocked, _ = recording
    a, b = kb.get_individual("a"), kb.get_individual("b")
    i5, i6 = CreatedIndividual("i5", a, "r"), CreatedIndividual("i6", a, "r")
    blocked.add("i5")
    done, _, first, second, later = queue_of(
        kb, (a, True), (i5, True), (i5, False), (b, False), (i6, False)
    )
    kb.solve_one_exist_assertion()
    # processed ones are dropped (even of a blocked individual), the blocked one parked
    # unprocessed, the named one expanded and marked, the rest left for the next call
    assert kb.exist_assertions == [later]
    assert kb.blocked_exist_assertions == {"i5": [first]}
    assert not kb.is_assertion_processed(first) and kb.is_assertion_processed(second)
    assert calls == [("rule_some", "(some r A)", "b")]
    sep = constants.SEPARATOR
    assert traces.count(f"{sep}Processing Existential Assertion{sep}") == 4
    assert f"Assertion (without the degree): {done} already processed." in traces
    assert "Testing if created individual i5 is blocked." in traces
    assert traces.count("NO blocking") == 1
    kb.solve_one_exist_assertion()
    kb.solve_one_exist_assertion()
    assert kb.exist_assertions == [] and [c[2] for c in calls] == ["b", "i6"]


def test_new_individuals_are_numbered_and_registered(kb, traces):
    a = kb.get_individual("a")
    first = kb.get_new_individual(a, "r")
    concrete = kb.get_new_concrete_individual(first, "f")
    orphan = kb.get_new_individual()
    assert [str(i) for i in (first, concrete, orphan)] == ["i1", "i2", "i3"]
    assert all(kb.individuals[str(i)] is i for i in (first, concrete, orphan))
    assert concrete.is_concrete() and not first.is_concrete()
    assert kb.r_successors == {"r": ["i1"], "f": ["i2"]}
    assert (concrete.get_depth(), kb.max_depth) == (2, 2)  # i1 has depth 1, its filler 2
    assert kb.num_defined_individuals == 3
    built = kb.get_new_individual_common_code(None, None)
    assert str(built) == "i4" and "i4" not in kb.individuals


def test_transitive_propagations_are_recorded_once(kb, traces):
    a, b = kb.get_individual("a"), kb.get_individual("b")
    rel = Relation("r", a, b, d(1.0))
    assert kb.check_trans_role_applied(rel, Restriction("r", A, d(0.3))) is False
    assert kb.check_trans_role_applied(rel, Restriction("r", A, d(0.8))) is True
    assert len(kb.applied_trans_role_rules) == 1
    key = kb.applied_trans_role_rules[0]
    assert traces == [
        f"Checking rule applied {key} is False",
        f"Checking rule applied {key} is True",
    ]


def _record(kb):
    return kb.applied_trans_role_rules


# What Python code run from the main loop may do to the record once it holds [earlier, key], and
# whether the propagations of key and of earlier are then found recorded.
RECORD_CHANGES = {
    "none": (lambda kb, key: None, True, True),
    "entry removed": (lambda kb, key: _record(kb).remove(key), False, True),
    "cleared": (lambda kb, key: _record(kb).clear(), False, False),
    "last entry replaced": (lambda kb, key: _record(kb).__setitem__(-1, "x"), False, True),
    "moved to the front": (lambda kb, key: _record(kb).insert(0, _record(kb).pop()), True, True),
    "replaced by an empty list": (
        lambda kb, key: setattr(kb, "applied_trans_role_rules", []),
        False,
        False,
    ),
    "replaced by a list as long, with the same last entry": (
        lambda kb, key: setattr(kb, "applied_trans_role_rules", ["x", _record(kb)[-1]]),
        True,
        False,
    ),
}


@pytest.mark.parametrize(
    "change, key_found, earlier_found", RECORD_CHANGES.values(), ids=RECORD_CHANGES.keys()
)
def test_record_of_propagations_follows_changes_made_during_expansion(
    kbm, change, key_found, earlier_found
):
    restrict = Restriction("r", A, d(0.3))
    rel = Relation("r", Individual("a"), Individual("b"), d(1.0))
    earlier = Relation("r", Individual("b"), Individual("c"), d(1.0))
    key = f"{rel} {restrict.get_name_without_degree()}"
    seen = []

    class Probe(kbm.KnowledgeBase):
        def mark_process_assertion(self, ass):
            super().mark_process_assertion(ass)
            if seen:
                return
            seen.append(self.check_trans_role_applied(earlier, restrict))
            seen.append(self.check_trans_role_applied(rel, restrict))
            change(self, key)
            seen.append(self.check_trans_role_applied(rel, restrict))
            seen.append(self.check_trans_role_applied(earlier, restrict))

    kb = Probe()
    # left by an earlier expansion, or read back from a store
    kb.applied_trans_role_rules.append(f"{earlier} {restrict.get_name_without_degree()}")
    kb.add_assertion(kb.get_individual("i"), A, d(0.5))
    kb.solve_kb()
    kb.solve_abox()
    assert seen == [True, False, key_found, earlier_found]
    assert kb.applied_trans_role_rules.count(key) == 1
    assert kb.check_trans_role_applied(rel, restrict) is True  # after the loop


# Mended faults of the expansion ---------------------------------------------------------


@pytest.mark.parametrize("count, limit", [(0, 0), (3, 2)])
def test_limit_on_created_individuals_holds_at_and_above_it(
    recording, reports, monkeypatch, count, limit
):
    """A concrete filler can step the counter past the limit between two tests."""
    kb, calls, _, _ = recording
    monkeypatch.setattr(ConfigReader, "MAX_INDIVIDUALS", limit)
    kb.num_defined_individuals = count
    (ass,) = queue_of(kb, (kb.get_individual("a"), False))
    kb.solve_one_exist_assertion()
    assert reports == [("error", f"Error: Maximal number of individuals created: {count}")]
    assert calls == [] and kb.exist_assertions == [] and kb.is_assertion_processed(ass)


def test_limit_stops_reasoning_with_an_error(recording, monkeypatch):
    kb, _, _, _ = recording
    monkeypatch.setattr(ConfigReader, "MAX_INDIVIDUALS", 0)
    kb.add_assertion(kb.get_individual("a"), SOME_R_A, d(0.5))
    for _ in range(2):  # the refused assertion stays queued: a second attempt fails again
        with pytest.raises(ReasoningError) as error:
            kb.solve_abox()
        assert str(error.value) == "Error: Maximal number of individuals created: 0"
    assert kb.ABOX_EXPANDED is False and kb.num_defined_individuals == 0


@pytest.mark.parametrize("enabled", [True, False])
def test_collector_left_as_found_after_expansion_and_after_an_error(
    recording, monkeypatch, enabled
):
    kb, _, _, _ = recording
    kb.add_assertion(kb.get_individual("a"), A, d(0.5))
    (gc.enable if enabled else gc.disable)()
    try:
        kb.solve_kb()
        kb.solve_abox()
        assert gc.isenabled() is enabled
        monkeypatch.setattr(ConfigReader, "MAX_INDIVIDUALS", 0)
        kb.add_assertion(kb.get_individual("b"), SOME_R_A, d(0.5))
        kb.ABOX_EXPANDED = False
        with pytest.raises(ReasoningError):
            kb.solve_abox()
        assert gc.isenabled() is enabled
    finally:
        gc.enable()


@pytest.mark.parametrize(
    "fails, frozen", [(False, False), (True, False), (False, True)], ids=["ok", "fails", "frozen"]
)
def test_a_step_that_made_many_objects_ends_with_one_pass_of_the_collector(kbm, fails, frozen):
    """The objects a paused step made are young: both younger generations are collected at the
    step's end, in one pass, the caller's frozen objects stay frozen, and an error the step
    raises is raised as it was."""
    kept = []

    class Many(kbm.KnowledgeBase):
        def solve_concrete_value_assertions(self):
            kept.extend([] for _ in range(60000))  # alive to the end, as expansion's objects are
            if fails:
                raise ReasoningError("from the step")
            return super().solve_concrete_value_assertions()

    kb = Many()
    kb.add_assertion(kb.get_individual("a"), A, d(0.5))
    kb.solve_kb()
    passes = []

    def record(phase, info):
        if phase == "start":
            passes.append(info["generation"])

    gc.collect()
    if frozen:
        gc.freeze()
    gc.callbacks.append(record)
    try:
        if fails:
            with pytest.raises(ReasoningError, match="^from the step$"):
                kb.solve_abox()
        else:
            kb.solve_abox()
        still_frozen = gc.get_freeze_count()
    finally:
        gc.callbacks.remove(record)
        gc.unfreeze()
    assert passes == [1] and gc.isenabled() and (still_frozen > 0) is frozen


# Where a step of reasoning lets the test look at the collector: an override the step calls, or
# the solver's run; and whether the step pauses the collector there when its thread is alone.
PAUSE_POINTS = [
    ("compute_language", True),
    ("solve_concrete_value_assertions", True),
    ("rule_n2", True),
    ("solver", False),
]


@pytest.mark.parametrize("point, paused", PAUSE_POINTS)
@pytest.mark.parametrize("other_thread", [False, True], ids=["alone", "other thread"])
def test_collector_of_other_threads_is_left_alone(kbm, monkeypatch, point, paused, other_thread):
    """A second thread sees the collector on while a step runs, and its gc.disable() stands."""
    import threading

    from quorvant.vellix.milp import milp_helper
    from quorvant.vellix.milp.expression import Expression
    from quorvant.vellix.milp.term import Term

    go, done, seen = threading.Event(), threading.Event(), []

    def other() -> None:
        go.wait()
        seen.append(gc.isenabled())
        gc.disable()
        done.set()

    def at_point() -> None:
        if not go.is_set():
            seen.append(gc.isenabled())
            go.set()
            if other_thread:
                done.wait()

    if point == "solver":
        run = milp_helper._run
        monkeypatch.setattr(milp_helper, "_run", lambda highs: (at_point(), run(highs)))
        watched = kbm.KnowledgeBase
    else:
        step = getattr(kbm.KnowledgeBase, point)
        watched = type("Watched", (kbm.KnowledgeBase,), {point: lambda kb: (at_point(), step(kb))})
    kb = watched()
    a = kb.get_individual("a")
    kb.add_assertion(a, SOME_R_A, d(0.5))
    thread = threading.Thread(target=other)
    if other_thread:
        thread.start()
    try:
        kb.solve_kb()
        kb.solve_abox()
        x = kb.milp.get_variable(a, SOME_R_A)
        assert kb.optimize(Expression(0.0, Term(1.0, x))).get_solution() == pytest.approx(0.5)
        if other_thread:
            assert seen == [True, True] and not gc.isenabled()
        else:
            assert seen == [not paused] and gc.isenabled()
    finally:
        go.set()
        if other_thread:
            thread.join()
        gc.enable()


def test_limit_reported_to_a_recorder_creates_no_individual(kbm, reports, monkeypatch):
    class Plain(kbm.KnowledgeBase):
        def get_correct_version_of_individual(self, ass):
            pass

        def solve_concrete_value_assertions(self):
            pass

    monkeypatch.setattr(ConfigReader, "MAX_INDIVIDUALS", 0)
    kb = Plain()
    kb.add_assertion(kb.get_individual("a"), SOME_R_A, d(0.5))
    kb.solve_abox()
    assert reports == [("error", "Error: Maximal number of individuals created: 0")]
    assert list(kb.individuals) == ["a"] and kb.num_defined_individuals == 0
    assert kb.ABOX_EXPANDED is True


def test_created_names_skip_registered_individuals(kb):
    user = [kb.get_individual(name) for name in ("i1", "i2", "i4")]
    made = [kb.get_new_individual(), kb.get_new_concrete_individual(None, "f")]
    assert [str(i) for i in made] == ["i3", "i5"]
    assert [kb.individuals[str(u)] for u in user] == user
    assert kb.num_defined_individuals == 2  # the limit counts creations, not skipped names


def test_the_search_for_a_free_name_answers_ctrl_c(python):
    # A count that addition leaves where it is: the second individual finds its name taken at
    # every turn. An alarm raises KeyboardInterrupt inside the search, as Ctrl-C does.
    out = python("""
        import math, signal, traceback
        from quorvant.vellix.knowledge_base import KnowledgeBase

        kb = KnowledgeBase()
        kb.num_defined_individuals = math.nan
        kb.get_new_individual()
        signal.signal(signal.SIGALRM, signal.default_int_handler)
        signal.setitimer(signal.ITIMER_REAL, 0.5)
        try:
            kb.get_new_individual()
        except KeyboardInterrupt as stop:
            print(traceback.extract_tb(stop.__traceback__)[-1].name, sorted(kb.individuals))
    """)
    assert out.split() == ["get_new_individual_common_code", "['inan']"]
