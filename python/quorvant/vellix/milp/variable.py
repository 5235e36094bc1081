"""Program variables."""

from __future__ import annotations

from typing import Any

from quorvant.vellix.milp import _program
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import VariableType

_program.set_types(VariableType, constants)


class _Numbered(type):
    """Keeps ``VARIABLE_NUMBER`` in the program store, which numbers the variables it makes:
    writing it on the class for every variable would empty the class's attribute cache."""

    @property
    def VARIABLE_NUMBER(cls) -> Any:  # noqa: N802
        return _program.counter()

    @VARIABLE_NUMBER.setter
    def VARIABLE_NUMBER(cls, value: Any) -> None:  # noqa: N802
        _program.set_counter(value)

    @VARIABLE_NUMBER.deleter
    def VARIABLE_NUMBER(cls) -> None:  # noqa: N802
        # back to where every new knowledge base starts it
        _program.set_counter(0)


class Variable(_program.Column, metaclass=_Numbered):
    """A variable of the mixed-integer program, identified by its name.

    ``Variable(name, type, number=0)``; fields ``name``, ``type``, ``number``, ``lower``,
    ``upper`` and ``datatype_filler``; ``get_name``, ``get_type``, ``set_type``,
    ``set_binary_variable``, ``set_datatype_filler_variable``. Equality and hash go by name.
    A program holds each of its variables as one column; its name is then fixed.

    ``VARIABLE_NUMBER`` is the process-wide counter from which the MILP helper numbers the
    variables it creates; a variable's own constructor never touches it.
    """
