"""String values of concrete features ranked into integers."""

import pytest
from quorvant.vellix.concept.value_concept import ValueConcept
from quorvant.vellix.concrete_feature import ConcreteFeature
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.util.constants import ConcreteFeatureType, VariableType


@pytest.fixture
def strings(kb):
    """Two string features and an integer one; the program's string codes are recorded."""
    kb.concrete_features = {
        "s": ConcreteFeature("s"),
        "n": ConcreteFeature("n", 0, 10),
        "t": ConcreteFeature("t"),
    }
    kb.told = []
    kb.milp.add_string_value = lambda text, code: kb.told.append((text, code))

    def collect(*values):
        concepts = [ValueConcept.exact_value("s", v) for v in values]
        kb.temp_string_list.extend(str(v) for v in values)
        kb.temp_string_concept_list.extend(concepts)
        return concepts

    return kb, collect


def features(kb):
    return {n: (f.get_type(), f.get_k1(), f.get_k2()) for n, f in kb.concrete_features.items()}


@pytest.mark.parametrize(
    "values, ranks",
    [
        (["b", "a", "b", "c"], {"a": 1, "b": 2, "c": 3}),
        # by code point: capitals before small letters, "10" before "9"
        (["a", "Z", "9", "10"], {"10": 1, "9": 2, "Z": 3, "a": 4}),
    ],
)
def test_ranks(strings, values, ranks):
    kb, collect = strings
    concepts = collect(*values)
    kb.convert_strings_into_integers()
    assert kb.order == ranks
    assert [c.value for c in concepts] == [ranks[v] for v in values]
    # the program counts from 0, once per restriction
    assert kb.told == [(v, ranks[v] - 1) for v in values]
    m = len(ranks)
    assert features(kb) == {
        "s": (ConcreteFeatureType.INTEGER, 0, m + 1),
        "n": (ConcreteFeatureType.INTEGER, 0, 10),
        "t": (ConcreteFeatureType.INTEGER, 0, m + 1),
    }
    assert kb.temp_string_list is None and kb.temp_string_concept_list is None
    # once only
    kb.convert_strings_into_integers()
    assert len(kb.told) == len(values)


def test_no_strings(strings):
    kb, _ = strings
    before = features(kb)
    kb.convert_strings_into_integers()
    assert features(kb) == before and kb.order == {} and kb.told == []
    assert kb.temp_string_list is None and kb.temp_string_concept_list is None


def test_a_variable_value_is_left_to_the_program(strings):
    kb, collect = strings
    collect("a")
    x = Variable("x", VariableType.INTEGER)
    unranked = ValueConcept.exact_value("s", x)
    kb.temp_string_concept_list.append(unranked)
    kb.convert_strings_into_integers()
    # nothing to rank: the restriction keeps its variable, the text values are ranked as ever
    assert unranked.value is x and kb.told == [("a", 0)]
    assert features(kb)["s"] == (ConcreteFeatureType.INTEGER, 0, 2)
    assert kb.temp_string_list is None and kb.temp_string_concept_list is None


def test_a_string_ranked_already_is_its_rank(kbm, answer, matches):
    from quorvant.vellix.concept.atomic_concept import AtomicConcept
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import RestrictionType

    kb = kbm.KnowledgeBase()
    kb.define_string_concrete_feature("name")
    ann = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, "ann", "name")
    kb.add_assertion(kb.get_individual("a"), ann, DegreeNumeric.get_degree(1.0))
    kb.solve_kb()  # ranks "ann"
    kb.define_string_concrete_feature("nick")
    nick = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, "ann", "nick")
    assert nick.value == 1
    kb.add_assertion(kb.get_individual("b"), nick, DegreeNumeric.get_degree(1.0))
    # b's nick can be "ann", so b need not be an A
    assert answer(kb, ("least", "b", AtomicConcept("A"))) == matches(0.0)


@pytest.mark.parametrize("kind", ["EXACT_VALUE", "AT_MOST_VALUE", "AT_LEAST_VALUE"])
@pytest.mark.parametrize("ranked", [(), ("ann", "cy")], ids=["none-ranked", "some-ranked"])
def test_a_string_after_the_ranking_is_refused(kbm, kind, ranked):
    """Whether the ranking left the feature one of strings or made it an integer one, a string
    it never saw has no rank: "bob" lies between "ann" and "cy", ranked 1 and 2, and stood for
    nothing, b could not be named "bob" and a "cy" would be no more than "bob"."""
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import RestrictionType

    kb = kbm.KnowledgeBase()
    kb.define_string_concrete_feature("name")
    for text in ranked:
        c = kb.add_datatype_restriction(RestrictionType.EXACT_VALUE, text, "name")
        kb.add_assertion(kb.get_individual(text), c, DegreeNumeric(1.0))
    kb.solve_kb()
    with pytest.raises(ValueError, match="'bob' of feature name comes after"):
        kb.add_datatype_restriction(RestrictionType[kind], "bob", "name")


@pytest.mark.parametrize(
    "kind, feature, op, text, degree",
    [
        # a's name is "bob": the ranks are ann 1, bob 2, cy 3
        ("least", "name", "=", "bob", 1.0),
        ("greatest", "name", "=", "ann", 0.0),
        ("least", "name", "<=", "cy", 1.0),
        ("greatest", "name", "<=", "ann", 0.0),
        ("least", "name", ">=", "ann", 1.0),
        ("greatest", "name", ">=", "cy", 0.0),
        # nor is a ranked string one of an integer feature's, whatever its range (a's level is 2)
        ("greatest", "level", "=", "bob", 0.0),
        # and a number is none of a former string feature's, however it stands to the ranks
        ("greatest", "name", "=", 2, 0.0),
        ("least", "name", "<=", 3, 0.0),
        ("greatest", "name", ">=", 1.5, 0.0),
    ],
)
@pytest.mark.parametrize("stored", [False, True], ids=["", "stored"])
def test_a_ranked_string_asked_after_the_ranking_is_its_rank(
    kbm, answer, matches, tmp_path, kind, feature, op, text, degree, stored
):
    from quorvant.vellix.degree.degree_numeric import DegreeNumeric
    from quorvant.vellix.util.constants import RestrictionType as R

    kb = kbm.KnowledgeBase()
    kb.define_string_concrete_feature("name")
    kb.define_integer_concrete_feature("level", 0, 4)  # the range the ranking gives "name"
    for value in ("cy", "ann"):  # ranked with "bob", never asserted
        kb.add_datatype_restriction(R.EXACT_VALUE, value, "name")
    a = kb.get_individual("a")
    kb.add_assertion(
        a, kb.add_datatype_restriction(R.EXACT_VALUE, "bob", "name"), DegreeNumeric(1.0)
    )
    kb.add_assertion(a, kb.add_datatype_restriction(R.EXACT_VALUE, 2, "level"), DegreeNumeric(1.0))
    kb.solve_kb()
    kb.solve_abox()
    if stored:
        path = tmp_path / "kb.pickle"
        kb.write_object_to_file(str(path))
        kb = kbm.KnowledgeBase.read_object_from_file(str(path))
    restriction = {"=": R.EXACT_VALUE, "<=": R.AT_MOST_VALUE, ">=": R.AT_LEAST_VALUE}[op]
    asked = kb.add_datatype_restriction(restriction, text, feature)
    assert answer(kb, (kind, "a", asked)) == matches(degree)
