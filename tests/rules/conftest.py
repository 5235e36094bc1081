import pytest
from quorvant.vellix.util.constants import InequalityType

SYMBOL = {
    InequalityType.EQUAL: "=",
    InequalityType.GREATER_THAN: ">=",
    InequalityType.LESS_THAN: "<=",
}


@pytest.fixture
def rows(kb):
    """rows(start): the constraints posted since row `start`, each as (terms, relation, right
    side): terms a dict from variable name to coefficient, fresh variables named "y"; the
    constant moved to the right."""

    def posted(start=0):
        result = []
        for row in kb.milp.constraints[start:]:
            terms = {}
            for name, coefficient in zip(row.names, row.coefficients):
                key = "y" if name.startswith("_y:") else name
                terms[key] = terms.get(key, 0.0) + coefficient
            result.append((terms, SYMBOL[row.type], round(-row.constant, 9) + 0.0))
        return result

    return posted


@pytest.fixture
def added(kb):
    """added(start): the assertions queued since position `start`, as (individual, concept,
    degree) texts."""

    def queued(start=0):
        return [
            (str(a.get_individual()), str(a.get_concept()), str(a.get_lower_limit()))
            for a in kb.assertions[start:]
        ]

    return queued


@pytest.fixture
def a(kb):
    return kb.get_individual("a")
