"""The module's interface, row by row, against the transcription in tests/data/interface.txt:
class, kind, name, parameters with annotation texts and return annotation, in definition order."""

import inspect
import pathlib
import typing

import pytest

MODULE = "quorvant.vellix.knowledge_base"
CLASSES = [
    "_RestrictedKBUnpickler",
    "KnowledgeBase",
    "DatatypeReasoner",
    "LukasiewiczSolver",
    "ZadehSolver",
    "ClassicalSolver",
    "IndividualHandler",
    "CreatedIndividualHandler",
]
GOLDEN = pathlib.Path(__file__).parent.parent / "data" / "interface.txt"


def golden_rows():
    lines = GOLDEN.read_text().splitlines()
    return [tuple(line.split(" | ")) for line in lines if not line.startswith("#")]


def is_ours(fn):
    return type(fn).__module__ == MODULE


def describe(cls_name, stored, wrapper, fn, stub=False):
    """One interface row of a live function object."""
    code = fn.__code__
    params = list(code.co_varnames[: code.co_argcount])
    varargs = bool(code.co_flags & inspect.CO_VARARGS)
    annotations = fn.__annotations__
    assert list(annotations) == [p for p in params if p in annotations] + (
        ["return"] if "return" in annotations else []
    )
    static = isinstance(wrapper, staticmethod)
    private = stored.startswith(f"_{cls_name}__")
    if stub:
        kind = "static overload stub" if static else "overload stub"
    elif varargs:
        kind = "static dispatcher" if static else "dispatcher"
    elif private:
        kind = "static private implementation" if static else "private implementation"
    elif isinstance(wrapper, classmethod):
        kind = "class method"
    elif static:
        kind = "static method"
    else:
        kind = "instance method" if params[:1] == ["self"] else "plain function"
    name = stored[len(cls_name) + 1 :] if private else stored
    assert fn.__name__ == name and fn.__qualname__ == f"{cls_name}.{name}"
    texts = [f"{p}: {annotations[p]}" if p in annotations else p for p in params]
    return (
        cls_name,
        kind,
        name,
        "; ".join(texts + (["*args"] if varargs else [])),
        annotations.get("return", "-"),
    )


def live_rows(kbm):
    rows = []
    for cls_name in CLASSES:
        for stored, value in vars(getattr(kbm, cls_name)).items():
            fn = getattr(value, "__func__", value)
            if not is_ours(fn):
                continue
            for stub in typing.get_overloads(fn):
                rows.append(describe(cls_name, stored, stub, getattr(stub, "__func__", stub), True))
            rows.append(describe(cls_name, stored, value, fn))
    return rows


def test_live_interface_matches_the_transcription(kbm):
    expected, live = golden_rows(), live_rows(kbm)
    assert len(expected) == 483
    for cls_name in CLASSES:
        want = [row for row in expected if row[0] == cls_name]
        got = [row for row in live if row[0] == cls_name]
        for a, b in zip(want, got):
            assert b == a
        assert len(got) == len(want), cls_name
    # the classes themselves are created in module order
    assert [row[0] for row in live] == sorted((r[0] for r in live), key=CLASSES.index)


def test_every_family_name_is_bound_to_its_dispatcher(kbm):
    families = {
        (c, row[1]) for c, *row in golden_rows() if row[0] in ("dispatcher", "static dispatcher")
    }
    assert len(families) == 22
    for cls_name, name in families:
        value = vars(getattr(kbm, cls_name))[name]
        fn = getattr(value, "__func__", value)
        assert fn.__code__.co_flags & inspect.CO_VARARGS, (cls_name, name)


def test_line_numbers_are_distinct_across_the_module(kbm):
    # typing.overload files stubs by module, qualified name and first line
    lines = []
    for cls_name in CLASSES:
        for value in vars(getattr(kbm, cls_name)).values():
            fn = getattr(value, "__func__", value)
            if is_ours(fn):
                lines.append(fn.__code__.co_firstlineno)
                lines += [
                    getattr(s, "__func__", s).__code__.co_firstlineno
                    for s in typing.get_overloads(fn)
                ]
    assert len(lines) == len(set(lines)) == 483


def test_class_namespaces_hold_only_function_objects(kbm):
    for cls_name in CLASSES:
        extra = {
            k
            for k, v in vars(getattr(kbm, cls_name)).items()
            if not is_ours(getattr(v, "__func__", v))
        }
        # __slotnames__ is the cache that copying and pickling write on any class
        allowed = {"__module__", "__dict__", "__weakref__", "__doc__", "__slotnames__"}
        assert extra <= allowed, cls_name


@pytest.mark.parametrize(
    "cls_name, attribute",
    [
        ("KnowledgeBase", "__solve_gci_2"),
        ("ZadehSolver", "__and_equation_1"),
        ("IndividualHandler", "__add_restriction_1"),
    ],
)
def test_private_names_exist_only_in_stored_form(kbm, cls_name, attribute):
    cls = getattr(kbm, cls_name)
    assert not hasattr(cls, attribute)
    assert hasattr(cls, f"_{cls_name}{attribute}")


def test_kinds_bind_as_python_would(kbm, kb):
    assert isinstance(vars(kbm.KnowledgeBase)["read_object_from_file"], classmethod)
    assert kbm.KnowledgeBase.read_object_from_file.__self__ is kbm.KnowledgeBase
    plain = kbm.KnowledgeBase.get_classification_node
    assert inspect.signature(plain).parameters and not hasattr(plain, "__self__")
    # a plain function looked up through an instance takes the instance as first argument
    assert kb.get_subsumption_flags.__self__ is kb
    assert kbm.IndividualHandler.add_restriction is vars(kbm.IndividualHandler)["add_restriction"]
    assert kbm.ZadehSolver.and_ is vars(kbm.ZadehSolver)["and_"].__func__
