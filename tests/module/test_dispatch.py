"""The overload dispatcher of add_assertion: count and type assertions, the choice of form, and
the call through the stored private name."""

import pytest
from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.atomic_concept import AtomicConcept
from quorvant.vellix.degree.degree_numeric import DegreeNumeric
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.restriction.restriction import Restriction

A = AtomicConcept("A")
a = Individual("a")
d = DegreeNumeric.get_degree(0.5)


@pytest.fixture
def recording_kb(kbm):
    """A knowledge base whose three implementations record what reaches them."""
    calls = []

    class Recording(kbm.KnowledgeBase):
        def _KnowledgeBase__add_assertion_1(self, *args):
            calls.append((1, args))
            return "ignored"

        def _KnowledgeBase__add_assertion_2(self, *args):
            calls.append((2, args))

        def _KnowledgeBase__add_assertion_3(self, *args):
            calls.append((3, args))

    return Recording(), calls


@pytest.mark.parametrize(
    "args, form",
    [
        ((Assertion(a, A, d),), 1),
        ((a, A, d), 2),
        ((a, Restriction("r", A, d)), 3),
    ],
)
def test_each_form_reaches_its_implementation(recording_kb, args, form):
    kb, calls = recording_kb
    assert kb.add_assertion(*args) is None
    assert calls == [(form, args)]


@pytest.mark.parametrize(
    "args",
    [(), (1,), (a, A), (a, A, 0.5), (A, A, d), (1, 2, 3, 4)],
)
def test_assertions_refuse_wrong_calls_before_any_implementation(recording_kb, args):
    kb, calls = recording_kb
    with pytest.raises(AssertionError) as error:
        kb.add_assertion(*args)
    assert str(error.value) == "" and calls == []


def test_unbuilt_implementation_is_reached_through_the_class(kb, kbm):
    with pytest.raises(NotImplementedError, match="__add_assertion_1"):
        kbm.KnowledgeBase.add_assertion(kb, Assertion(a, A, d))


def test_assertions_disabled_under_optimised_run(python):
    out = python(
        """
        import quorvant.vellix.knowledge_base as m
        kb = m.KnowledgeBase()
        for args in [(), (1, 2, 3, 4), (1,)]:
            try:
                kb.add_assertion(*args)
            except Exception as e:
                print(type(e).__name__, repr(str(e)))
        """,
        "-O",
    )
    assert out.splitlines() == [
        "ValueError ''",
        "ValueError ''",
        "NotImplementedError 'KnowledgeBase.__add_assertion_1 is not built yet'",
    ]
