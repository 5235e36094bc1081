"""The statistics report and the TBox listing."""

import pytest
from quorvant.vellix.concept.atomic_concept import AtomicConcept

TAB = "\t\t"


def test_nothing_is_printed_without_debug_printing(kb, capsys):
    kb.show_statistics()
    kb.print_tbox()
    assert capsys.readouterr().out == ""


def test_statistics_of_an_empty_knowledge_base(kb, traces):
    kb.domain_restrictions = {
        "r": {AtomicConcept("A"), AtomicConcept("B")},
        "s": {AtomicConcept("A")},
    }
    kb.rules_applied[list(kb.rules_applied)[3]] = 2
    kb.show_statistics()
    rule = list(kb.rules_applied)[3]
    assert traces == [
        "Processed TBox:",
        TAB + "A = B: 0",
        TAB + "A = C: 0",
        TAB + "A isA X: 0",
        TAB + "C isA X (not absorbed): 0",
        TAB + "Domain restrictions: 3",
        TAB + "Range restrictions: 0",
        "Tableau:",
        TAB + "Individuals: 0",
        TAB + "Concept assertions: 0",
        TAB + "Role assertions: 0",
        TAB + "Maximal forest depth: 1",
        "Reasoning rules:",
        f"{TAB}Rule {rule}: 2",
        "Old calculus:",
        TAB + "{0,1} binary variables (old calculus): 0",
        TAB + "[0,1] semi continuous variables (old calculus): 0",
        "Answer:",
    ]


def test_summary_is_printed_with_the_expressivity(kb, traces):
    kb.t_box_information = "summary\n\n"
    kb.show_statistics()
    assert traces[0] == "Original Fuzzy Ontology:"
    assert traces[1].startswith("Expressivity = ") and traces[2] == "summary"
    assert traces[3] == "Processed TBox:"


@pytest.mark.parametrize(
    "synonyms, listed",
    [
        # a pair held both ways is listed once
        ({"A": {"B"}, "B": {"A"}}, ["B = A"]),
        # a pair held from one name only is listed whichever name sorts first
        ({"A": {"B"}}, ["A = B"]),
        ({"B": {"A"}}, ["B = A"]),
    ],
)
def test_tbox_listing(kb, traces, synonyms, listed):
    from quorvant.vellix.util import constants

    kb.t_synonyms = synonyms
    kb.t_disjoints = {"C": set()}
    kb.print_tbox()
    star = constants.STAR_SEPARATOR
    assert traces == [
        star + "TBox" + star,
        "tInc:",
        "tDef:",
        "tSyn:",
        *(TAB + pair for pair in listed),
        "tDomain Restriction:",
        "tRange Restriction:",
        "tDisjoints:",
        TAB + "(disjoint C )",
        "tG:",
        star + star,
    ]


def test_tbox_listing_reads_the_separator_at_each_use(kb, monkeypatch):
    from quorvant.vellix.util import constants
    from quorvant.vellix.util.config_reader import ConfigReader
    from quorvant.vellix.util.util import Util

    seen = []

    def debug(text):
        seen.append(text)
        constants.STAR_SEPARATOR = "#"  # changed after the opening line

    monkeypatch.setattr(ConfigReader, "DEBUG_PRINT", True)
    monkeypatch.setattr(constants, "STAR_SEPARATOR", "*")
    monkeypatch.setattr(Util, "debug", staticmethod(debug))
    kb.print_tbox()
    assert seen[0] == "*TBox*" and seen[-1] == "##"
