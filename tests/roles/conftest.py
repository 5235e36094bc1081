import pytest


@pytest.fixture
def edges(kbm, monkeypatch):
    """Role assertions reach IndividualHandler.add_relation, replaced here by a recorder that
    keeps them on the subject as the handler would."""
    added = []

    def add_relation(ind, role_name, b, degree, kb):
        relation = kbm.Relation(role_name, ind, b, degree)
        ind.role_relations.setdefault(role_name, []).append(relation)
        added.append(relation)
        return relation

    monkeypatch.setattr(kbm.IndividualHandler, "add_relation", staticmethod(add_relation))
    return added
