"""Function objects: metadata, binding, argument errors, overload families and dispatch."""

import inspect
import typing

import pytest

MODULE = "quorvant.vellix.knowledge_base"


def every_function_object(kbm):
    """Each function object of the module's classes, stubs included."""
    for cls_name in ("_RestrictedKBUnpickler", "KnowledgeBase"):
        cls = getattr(kbm, cls_name)
        for value in vars(cls).values():
            fn = getattr(value, "__func__", value)
            if type(fn).__name__ != "function" or fn.__module__ != MODULE:
                continue
            yield fn
            for stub in typing.get_overloads(fn):
                yield getattr(stub, "__func__", stub)


@pytest.mark.parametrize(
    "attribute, name, qualname, signature",
    [
        ("__init__", "__init__", "KnowledgeBase.__init__", "(self) -> 'None'"),
        (
            "add_assertion",
            "add_assertion",
            "KnowledgeBase.add_assertion",
            "(self, *args) -> 'None'",
        ),
        (
            "_KnowledgeBase__add_assertion_2",
            "__add_assertion_2",
            "KnowledgeBase.__add_assertion_2",
            "(self, a: 'Individual', c: 'Concept', n: 'Degree') -> 'None'",
        ),
    ],
)
def test_names_and_signatures(kbm, attribute, name, qualname, signature):
    fn = vars(kbm.KnowledgeBase)[attribute]
    assert (fn.__name__, fn.__qualname__, fn.__module__) == (name, qualname, MODULE)
    assert str(inspect.signature(fn)) == signature
    assert fn.__globals__ is vars(kbm)
    assert fn.__doc__ is None and fn.__defaults__ is None and fn.__kwdefaults__ is None


def test_annotations_are_texts_in_parameter_order(kbm):
    cls = kbm.KnowledgeBase
    assert cls.add_assertion.__annotations__ == {"return": "None"}
    impl = cls._KnowledgeBase__add_assertion_2
    assert list(impl.__annotations__.items()) == [
        ("a", "Individual"),
        ("c", "Concept"),
        ("n", "Degree"),
        ("return", "None"),
    ]
    # no return annotation at all
    assert kbm._RestrictedKBUnpickler.find_class.__annotations__ == {"module": "str", "name": "str"}


def test_private_names_are_stored_in_class_private_form(kbm):
    attributes = vars(kbm.KnowledgeBase)
    assert "_KnowledgeBase__add_assertion_1" in attributes
    assert not [a for a in attributes if a.startswith("__add_assertion")]


def test_binding_works_like_a_python_function(kb, kbm):
    fn = vars(kbm.KnowledgeBase)["add_assertion"]
    assert fn.__get__(None, kbm.KnowledgeBase) is fn
    bound = kb.add_assertion
    assert bound.__self__ is kb and bound.__func__ is fn
    assert str(inspect.signature(bound)) == "(*args) -> 'None'"
    # a keyword may name any parameter, self included
    kbm.KnowledgeBase.__init__(self=kb)
    assert kb.max_depth == 1


def test_overload_stubs_are_registered_and_do_nothing(kbm):
    stubs = typing.get_overloads(kbm.KnowledgeBase.add_assertion)
    assert [str(inspect.signature(s)) for s in stubs] == [
        "(self, new_ass: 'Assertion') -> 'None'",
        "(self, a: 'Individual', c: 'Concept', n: 'Degree') -> 'None'",
        "(self, a: 'Individual', restrict: 'Restriction') -> 'None'",
    ]
    assert stubs[0](None, None) is None


def test_first_line_numbers_are_distinct(kbm):
    lines = [fn.__code__.co_firstlineno for fn in every_function_object(kbm)]
    assert len(lines) == len(set(lines)) > 8


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda kb, K: kb.__init__(1), "__init__() takes exactly 1 positional argument (2 given)"),
        (lambda kb, K: K.__init__(), "__init__() takes exactly 1 positional argument (0 given)"),
        (lambda kb, K: K(x=1), "__init__() got an unexpected keyword argument 'x'"),
        (
            lambda kb, K: kb._KnowledgeBase__add_assertion_2(1),
            "__add_assertion_2() takes exactly 4 positional arguments (2 given)",
        ),
        (
            lambda kb, K: kb._KnowledgeBase__add_assertion_2(1, n=3),
            "__add_assertion_2() takes exactly 4 positional arguments (2 given)",
        ),
        (
            lambda kb, K: kb._KnowledgeBase__add_assertion_2(1, 2, 3, a=4),
            "__add_assertion_2() got multiple values for keyword argument 'a'",
        ),
        (
            lambda kb, K: kb._KnowledgeBase__add_assertion_2(1, 2, 3, b=4),
            "__add_assertion_2() got an unexpected keyword argument 'b'",
        ),
        (
            lambda kb, K: K.add_assertion(),
            "add_assertion() takes at least 1 positional argument (0 given)",
        ),
        (
            lambda kb, K: kb.add_assertion(1, new_ass=2),
            "add_assertion() got an unexpected keyword argument 'new_ass'",
        ),
    ],
)
def test_argument_errors(kb, kbm, call, message):
    before = dict(vars(kb))
    with pytest.raises(TypeError) as error:
        call(kb, kbm.KnowledgeBase)
    assert str(error.value) == message
    assert vars(kb) == before
