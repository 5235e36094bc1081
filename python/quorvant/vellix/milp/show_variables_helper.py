"""Which parts of a solution the user asked to see."""

from __future__ import annotations


class ShowVariablesHelper:
    """Display settings: role fillers and individuals to show."""

    def __init__(self) -> None:
        self.abstract_role_fillers: set[tuple[str, str]] = set()
        self.individuals: set[str] = set()

    def add_abstract_role_fillers_to_show(self, role: str, ind_name: str) -> None:
        self.abstract_role_fillers.add((role, ind_name))

    def show_abstract_role_fillers(self, role: str, ind_name: str) -> bool:
        return (role, ind_name) in self.abstract_role_fillers

    def add_individual_to_show(self, name: str) -> None:
        self.individuals.add(name)

    def clone(self) -> ShowVariablesHelper:
        copy = ShowVariablesHelper()
        copy.abstract_role_fillers = set(self.abstract_role_fillers)
        copy.individuals = set(self.individuals)
        return copy
