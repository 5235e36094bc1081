"""The mixed-integer program of one knowledge base, in plain Python containers."""

from __future__ import annotations

import sys
import threading
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any

from quorvant.vellix.assertion.assertion import Assertion
from quorvant.vellix.concept.concept import Concept
from quorvant.vellix.degree.degree import Degree
from quorvant.vellix.degree.degree_expression import DegreeExpression
from quorvant.vellix.degree.degree_variable import DegreeVariable
from quorvant.vellix.individual.individual import Individual
from quorvant.vellix.milp import _program
from quorvant.vellix.milp.expression import Expression
from quorvant.vellix.milp.inequation import Inequation
from quorvant.vellix.milp.show_variables_helper import ShowVariablesHelper
from quorvant.vellix.milp.solution import Solution
from quorvant.vellix.milp.term import Term
from quorvant.vellix.milp.variable import Variable
from quorvant.vellix.relation import Relation
from quorvant.vellix.restriction.restriction import Restriction
from quorvant.vellix.util import constants
from quorvant.vellix.util.constants import InequalityType, VariableType
from quorvant.vellix.util.util import SOLVER_INFINITY

if TYPE_CHECKING:
    from quorvant.vellix.concept.sigma_count import SigmaCount

_EQ = InequalityType.EQUAL
_GE = InequalityType.GREATER_THAN
_LE = InequalityType.LESS_THAN

# Key kinds whose individual names follow a merge.
_RENAMED_KINDS = ("deg", "edge", "value")


class MILPHelper:
    """Variables, keys and constraints of one program. No solver object is kept here.

    The tables live in a program store (``_program.Store``): one column per variable, the keys,
    and the rows in compressed arrays. ``variables`` and ``keys`` read it as read-only mappings,
    ``constraints`` as a sequence of ``Inequation`` rows made when asked for, ``owners`` and
    ``unkeyed`` as copies. Pickles keep the layout of plain containers.
    """

    def __init__(self) -> None:
        self._store = _program.Store()
        self.crisp_concepts: set[str] = set()
        self.crisp_roles: set[str] = set()
        self.cardinalities: list[SigmaCount] = []
        self.string_features: set[str] = set()
        self.string_values: dict[int, str] = {}
        self.merges: list[tuple[str, str, bool]] = []
        self.nominal_variables = False
        self.binary_flag = False
        self.contradiction = False
        self.show_vars = ShowVariablesHelper()
        self.marks: set[tuple[str, ...]] = set()

    # ----------------------------------------------------------------------------------------
    # The tables

    @property
    def variables(self) -> Mapping[str, Variable]:
        """Name -> variable, in column order."""
        return self._store.variables  # a read-only view

    @property
    def keys(self) -> dict[tuple[Any, ...], str]:
        """Key tuple -> variable name, aliases included (a copy)."""
        return {key: var.name for key, var in self._store.keys.items()}

    @property
    def constraints(self) -> Any:
        """The rows, as ``Inequation`` objects made when asked for; rows may be removed."""
        return self._store.rows()

    @property
    def owners(self) -> dict[str, tuple[str, str]]:
        """Variable name -> ("concept" | "role", text): what a degree or edge variable belongs
        to, so that a later crisp declaration still reaches it when the model is built."""
        return self._store.owners()

    @property
    def unkeyed(self) -> set[str]:
        """Names of variables brought in by rows from another program that no key reaches."""
        return self._store.unkeyed()

    @property
    def max_number(self) -> int:
        """The largest variable number held."""
        return self._store.max_number

    @max_number.setter
    def max_number(self, value: int) -> None:
        self._store.max_number = value

    # ----------------------------------------------------------------------------------------
    # Variables

    def _make(self, name: str, type: VariableType) -> Variable:
        """Register a new variable, numbered from the process-wide counter. Where the program
        holds the name already (two keys whose texts coincide, e.g. individual "a:b" with concept
        "C" and individual "a" with concept "b:C"), the later one is named ``name#k``."""
        return self._store.make(name, type)

    def _keyed(self, key: tuple[Any, ...], name: str, type: VariableType) -> Variable:
        """The variable of a key not seen before, registered under ``key``."""
        # A row may already have brought in the variable of this name from another program (a
        # clone's queued assertion): it is this key's variable, not a second one.
        var = self._store.take_unkeyed(name)
        if var is not None:
            _raise_type(var, type)
        else:
            var = self._make(name, type)
        self._store.bind(key, var)
        return var

    def get_new_variable(self, type: VariableType) -> Variable:
        """A fresh variable on every call, named ``_y:{n}``.

        Every new or cloned knowledge base resets the counter, so ``n`` skips the names this
        program already holds: two variables with one name would be one quantity.
        """
        if not isinstance(type, VariableType):
            raise TypeError(f"get_new_variable expects a VariableType, got {type!r}")
        return self._make(self._store.fresh_name(), type)

    def get_variable(self, *key: Any) -> Variable:
        """The variable of a key, made on the first request.

        Keys: an ``Assertion`` (its individual and concept); ``(a, concept)``, ``(a, name)`` or
        ``(a, restriction)`` (the restriction's concept): a degree; a ``Relation`` or
        ``(a, b, role)``: an edge; an individual: its concrete value; a name: the variable
        registered under it. A trailing ``VariableType`` gives the same variable, made at
        least that restricted; a ``VariableType`` alone gives a fresh variable.
        Keys are built from texts, so equal names reach one variable whatever the objects.
        """
        if len(key) == 2:
            first, second = key
            # the commonest key by far, a degree: checked before the general dispatch
            if isinstance(second, Concept) and isinstance(first, (Individual, str)):
                return self._degree(str(first), str(second))
        elif not key:
            raise TypeError("get_variable needs a key")
        requested: VariableType | None = None
        if len(key) > 1 and isinstance(key[-1], VariableType):
            requested = key[-1]
            key = key[:-1]
        elif len(key) == 1 and isinstance(key[0], VariableType):
            # The linear concrete concept asks for its segment selector this way; a shared
            # selector would couple every such concept in the program.
            return self.get_new_variable(key[0])
        var = self._resolve(key)
        if requested is not None:
            _raise_type(var, requested)
        return var

    def _resolve(self, key: tuple[Any, ...]) -> Variable:
        n = len(key)
        first = key[0]
        if n == 1:
            if isinstance(first, Assertion):
                return self._degree(str(first.get_individual()), str(first.get_concept()))
            if isinstance(first, Relation):
                return self._edge(
                    str(first.get_subject_individual()),
                    str(first.get_object_individual()),
                    first.get_role_name(),
                )
            if isinstance(first, Individual):
                return self._value(str(first))
            if isinstance(first, str):
                var = self.variables.get(first)
                # A bare name that nothing holds yet can only be a concrete value.
                return var if var is not None else self._value(first)
        elif n == 2 and isinstance(first, (Individual, str)):
            second = key[1]
            if isinstance(second, Restriction):
                # the restriction stored on a shares the variable of its concept
                return self._degree(str(first), second.get_name_without_degree())
            if isinstance(second, (Concept, str)):
                return self._degree(str(first), str(second))
        elif (
            n == 3
            and isinstance(first, (Individual, str))
            and isinstance(key[1], (Individual, str))
            and isinstance(key[2], str)
        ):
            return self._edge(str(first), str(key[1]), key[2])
        raise TypeError(f"no variable key of the form {_describe(key)}")

    def _degree(self, ind: str, concept: str) -> Variable:
        key = ("deg", ind, concept)
        var = self._store.keyed(key)
        if var is not None:
            return var
        crisp = concept in self.crisp_concepts
        var = self._keyed(
            key, f"{ind}:{concept}", VariableType.BINARY if crisp else VariableType.SEMI_CONTINUOUS
        )
        self._store.set_owner(var, "concept", concept)
        return var

    def _edge(self, a: str, b: str, role: str) -> Variable:
        key = ("edge", a, b, role)
        var = self._store.keyed(key)
        if var is not None:
            return var
        crisp = role in self.crisp_roles
        var = self._keyed(
            key, f"({a},{b}):{role}", VariableType.BINARY if crisp else VariableType.SEMI_CONTINUOUS
        )
        self._store.set_owner(var, "role", role)
        return var

    def _value(self, ind: str) -> Variable:
        key = ("value", ind)
        var = self._store.keyed(key)
        if var is not None:
            return var
        return self._keyed(key, ind, VariableType.CONTINUOUS)

    def get_nominal_variable(self, a: str, b: str | None = None) -> Variable:
        """x(a is b), for individual names; the one-argument form is x(a is a)."""
        a = _name(a, "get_nominal_variable")
        b = a if b is None else _name(b, "get_nominal_variable")
        key = ("nom", a, b)
        var = self._store.keyed(key)
        if var is not None:
            return var
        return self._keyed(key, f"{a}:{{{b}}}", VariableType.BINARY)

    def get_negated_nominal_variable(self, a: str, b: str) -> Variable:
        """The degree of a in not {b}, tied to 1 - x(a is b) when it is made."""
        a = _name(a, "get_negated_nominal_variable")
        b = _name(b, "get_negated_nominal_variable")
        key = ("negnom", a, b)
        var = self._store.keyed(key)
        if var is not None:
            return var
        # Without the tie nothing could ever conflict with a negated nominal. The variable is
        # made, tied and only then keyed: cut short anywhere (an interrupt), the key never names
        # a variable without its tie, and the next request makes it whole (a column made but
        # never keyed stays free and ties nothing).
        nominal = self.get_nominal_variable(a, b)
        name = f"{a}:(not {{{b}}})"
        var = self._store.take_unkeyed(name)
        if var is not None:
            _raise_type(var, VariableType.SEMI_CONTINUOUS)
        else:
            var = self._store.make(name, VariableType.SEMI_CONTINUOUS)
        self._store.post(-1.0, [var.name, nominal.name], [1.0, 1.0], _EQ)
        self._store.bind(key, var)
        return var

    def set_nominal_variables(self, flag: bool) -> None:
        self.nominal_variables = bool(flag)

    def exists_variable(self, a: Any, b: Any, role: str) -> bool:
        return self._store.keyed(("edge", str(a), str(b), role)) is not None

    def has_variable(self, name: str) -> bool:
        return name in self._store.variables

    def has_mark(self, *parts: str) -> bool:
        """Whether ``set_mark(*parts)`` was called: rows made once, for an edge and an axiom
        say, are marked by the texts of what they stand for."""
        return tuple(map(str, parts)) in self.marks

    def set_mark(self, *parts: str) -> None:
        """Marks what ``parts`` stand for as made: set after the rows, so that a making cut short
        is made again. The marks go with the program: copied by ``clone``, stored with it."""
        self.marks.add(tuple(map(str, parts)))

    # ----------------------------------------------------------------------------------------
    # Constraints

    def add_new_constraint(self, *args: Any) -> None:
        """Post ``(ass)``, ``(ass, d)``, ``(e, t)`` or ``(e, t, r)`` as a frozen row."""
        n = len(args)
        first = args[0] if args else None
        if isinstance(first, Assertion) and n in (1, 2):
            var = self.get_variable(first)
            bound = first.get_lower_limit() if n == 1 else args[1]
            if n == 1 and isinstance(bound, DegreeVariable) and bound.variable.name == var.name:
                return  # x >= x says nothing
            self._post_with_right(0.0, [var.name], [1.0], _GE, bound)
            return
        if isinstance(first, Expression) and n in (2, 3):
            if not isinstance(args[1], InequalityType):
                raise TypeError(f"expected an InequalityType, got {args[1]!r}")
            names, coefs = self._own_terms(first.terms)
            right = args[2] if n == 3 else 0.0
            self._post_with_right(first.constant, names, coefs, args[1], right)
            return
        raise TypeError(f"add_new_constraint does not accept {_describe(args)}")

    def _own_terms(self, terms: list[Term]) -> tuple[list[str], list[float]]:
        """Names and coefficients of terms, each variable resolved to this program's own."""
        variables = self._store.variables
        names = []
        coefs = []
        for term in terms:
            var = term.variable
            if var.name not in variables:
                self._adopt(var)
            names.append(var.name)
            coefs.append(term.coefficient)
        return names, coefs

    def _adopt(self, var: Variable) -> None:
        """Register a copy of a variable made by another program (a clone shares assertions,
        relations and sigma-count records with its source) under its name in this one."""
        self._store.take_in(var)

    def _post_with_right(
        self, constant: float, names: list[str], coefs: list[float], type: Any, right: Any
    ) -> None:
        if isinstance(right, constants.NUMBER):
            constant = constant - right
        elif isinstance(right, Degree):
            if right.is_numeric():
                constant = constant - right.get_numerical_value()
            elif isinstance(right, DegreeVariable):
                more, _ = self._own_terms([Term(1.0, right.get_variable())])
                names.extend(more)
                coefs.append(-1.0)
            elif isinstance(right, DegreeExpression):
                expression = right.get_expression()
                more, more_coefs = self._own_terms(expression.terms)
                names.extend(more)
                coefs.extend(-c for c in more_coefs)
                constant = constant - expression.constant
            else:
                raise TypeError(f"unknown kind of degree {right!r}")
        else:
            raise TypeError(f"a right side must be a number or a Degree, got {right!r}")
        self._post(constant, names, coefs, type)

    def _post(self, constant: float, names: list[str], coefs: list[float], type: Any) -> None:
        if not isinstance(type, InequalityType):
            raise TypeError(f"expected an InequalityType, got {type!r}")
        self._store.post(constant, names, coefs, type)

    def add_contradiction(self) -> None:
        """Leave the program without any solution."""
        self.contradiction = True

    # ----------------------------------------------------------------------------------------
    # Assertion numbers

    def get_number_for_assertion(self, ass: Assertion) -> int:
        """A number fixed by the assertion's individual and concept, the same in every process.

        The individual's text is length-prefixed so that names containing ":" cannot collide.
        """
        if not isinstance(ass, Assertion):
            raise TypeError(f"get_number_for_assertion expects an Assertion, got {ass!r}")
        ind = str(ass.get_individual())
        return _program.assertion_number(ind, str(ass.get_concept()))

    # ----------------------------------------------------------------------------------------
    # Declarations

    def add_crisp_concept(self, name: str) -> None:
        self.crisp_concepts.add(_name(name, "add_crisp_concept"))

    def add_crisp_role(self, name: str) -> None:
        self.crisp_roles.add(_name(name, "add_crisp_role"))

    def is_crisp_concept(self, name: str) -> bool:
        return name in self.crisp_concepts

    def is_crisp_role(self, name: str) -> bool:
        return name in self.crisp_roles

    def set_binary_variables(self) -> None:
        """Classical logic: every [0, 1] degree is 0 or 1, also those made later."""
        self.binary_flag = True

    def add_string_feature(self, name: str) -> None:
        self.string_features.add(name)

    def add_string_value(self, text: str, code: int) -> None:
        """Code c stands for the program value c + 1 (the string's rank)."""
        if not isinstance(code, int) or isinstance(code, bool):
            raise TypeError(f"a string code must be an int, got {code!r}")
        self.string_values[code] = text

    def get_string_value(self, value: float) -> str | None:
        """The string whose rank is ``value``; None at the ends of the feature's range."""
        return self.string_values.get(round(value) - 1)

    def add_cardinality_list(self, sc: SigmaCount) -> None:
        self.cardinalities.append(sc)

    # ----------------------------------------------------------------------------------------
    # Ordered permutation

    def get_ordered_permutation(
        self, x: list[Variable], z: list[list[Variable]] | None = None
    ) -> list[Variable]:
        """n new [0, 1] variables y with y[k] the (k+1)-th largest value of x.

        z[i][j] = 0 exactly when x[i] stands at y[j]; each row and column of z has one 0.
        """
        n = len(x)
        for v in x:
            if not isinstance(v, Variable):
                raise TypeError(f"get_ordered_permutation expects Variables, got {v!r}")
        if z is None:
            z = [[self.get_new_variable(VariableType.BINARY) for _ in range(n)] for _ in range(n)]
        elif len(z) != n or any(len(row) != n for row in z):
            raise ValueError(f"z must be {n} lists of {n} variables")
        y = [self.get_new_variable(VariableType.SEMI_CONTINUOUS) for _ in range(n)]
        xs, _ = self._own_terms([Term(1.0, v) for v in x])
        zs = [self._own_terms([Term(1.0, v) for v in row])[0] for row in z]
        ys = [v.name for v in y]
        # |y[j] - x[i]| <= z[i][j]: the pair is tied when z[i][j] = 0 (all values in [0, 1])
        for i in range(n):
            for j in range(n):
                self._post(0.0, [ys[j], xs[i], zs[i][j]], [1.0, -1.0, -1.0], _LE)
                self._post(0.0, [xs[i], ys[j], zs[i][j]], [1.0, -1.0, -1.0], _LE)
        for i in range(n):
            self._post(-(n - 1.0), zs[i], [1.0] * n, _EQ)
        for j in range(n):
            self._post(-(n - 1.0), [zs[i][j] for i in range(n)], [1.0] * n, _EQ)
        for j in range(n - 1):
            self._post(0.0, [ys[j], ys[j + 1]], [1.0, -1.0], _GE)
        return y

    # ----------------------------------------------------------------------------------------
    # Merging

    def change_variable_names(self, old: str, new: str, created: bool) -> None:
        """After ``old`` is merged into ``new``, the survivor's keys reach old's variables.

        A key of ``new`` with no variable yet becomes an alias; one that has a variable is
        tied to old's by an equality. Nominal keys stay: the merge posts its own constraint
        on them, and tying them too would force both to 0.
        """
        old = _name(old, "change_variable_names")
        new = _name(new, "change_variable_names")
        self.merges.append((old, new, bool(created)))
        if old == new:
            return
        keys = self._store.keys
        for key, var in list(keys.items()):
            if key[0] not in _RENAMED_KINDS or old not in key[1:3]:
                continue
            if key[0] == "deg":
                if key[1] != old:
                    continue
                target: tuple[Any, ...] = ("deg", new, key[2])
            elif key[0] == "edge":
                a = new if key[1] == old else key[1]
                b = new if key[2] == old else key[2]
                target = ("edge", a, b, key[3])
            else:
                target = ("value", new)
            existing = keys.get(target)
            if existing is None:
                self._store.bind(target, var)
            elif existing is not var:
                self._post(0.0, [var.name, existing.name], [1.0, -1.0], _EQ)

    # ----------------------------------------------------------------------------------------
    # Solving

    def optimize(self, objective: Expression | Variable | None = None) -> Solution:
        """Minimise ``objective`` (constant included) over the program.

        A contradiction, a violated constant row or an infeasible program gives an
        inconsistent Solution; statuses other than optimal and infeasible raise.
        """
        if isinstance(objective, Variable):
            objective = Expression(Term(1.0, objective))
        elif objective is not None and not isinstance(objective, Expression):
            raise TypeError(
                f"optimize expects an Expression, a Variable or None, got {objective!r}"
            )
        if self.contradiction:
            return Solution(False)
        return _solve(self, objective)

    # ----------------------------------------------------------------------------------------
    # Copying and storing

    def clone(self) -> MILPHelper:
        """An independent copy with its own variables; the variable counter is left alone."""
        result = MILPHelper()
        result._store = self._store.clone()
        result.crisp_concepts = set(self.crisp_concepts)
        result.crisp_roles = set(self.crisp_roles)
        result.cardinalities = list(self.cardinalities)
        result.string_features = set(self.string_features)
        result.string_values = dict(self.string_values)
        result.merges = list(self.merges)
        result.nominal_variables = self.nominal_variables
        result.binary_flag = self.binary_flag
        result.contradiction = self.contradiction
        result.show_vars = self.show_vars.clone()
        result.marks = set(self.marks)
        return result

    def __getstate__(self) -> dict[str, Any]:
        # the layout of plain containers, as stored programs have always been written
        variables, keys, constraints, owners, unkeyed = self._store.state()
        own = dict(self.__dict__)
        own.pop("_store", None)
        state = {
            "variables": variables,
            "keys": keys,
            "constraints": constraints,
            "crisp_concepts": own.pop("crisp_concepts", set()),
            "crisp_roles": own.pop("crisp_roles", set()),
            "owners": owners,
        }
        for name in ("cardinalities", "string_features", "string_values", "merges"):
            if name in own:
                state[name] = own.pop(name)
        state["unkeyed"] = unkeyed
        for name in ("nominal_variables", "binary_flag", "contradiction"):
            if name in own:
                state[name] = own.pop(name)
        state["max_number"] = self._store.max_number
        marks = own.pop("marks", None)
        state.update(own)
        if marks:
            # written only where there are marks: a program without any is stored as before
            state["marks"] = marks
        return state

    def __setstate__(self, state: dict[str, Any]) -> None:
        # The number moves the process-wide counter, so a stored one that is no variable number
        # is refused before the counter or this program takes anything of it.
        state = dict(state)
        number = state.pop("max_number", None)
        if isinstance(number, bool) or not isinstance(number, int) or number < -1:
            raise ValueError(
                f"the largest variable number of a program must be an integer from -1 up, "
                f"got {number!r}"
            )
        try:
            str(number + 1)  # fresh variables are named after the counter
        except ValueError:
            raise ValueError(
                "the largest variable number of a program must be an integer from -1 up that "
                f"can be written out, got one of {number.bit_length()} bits"
            ) from None
        store = _program.Store()
        store.load(
            state.pop("variables", {}),
            state.pop("keys", {}),
            state.pop("constraints", []),
            state.pop("owners", {}),
            state.pop("unkeyed", set()),
            number,
        )
        # read by their truth: any other object would stand for one (a text "False" for a
        # contradiction, or for binary degrees in every logic)
        for name, flag in (("contradiction", "contradiction"), ("binary_flag", "binary")):
            value = state.get(name, False)
            if type(value) is not bool:
                raise ValueError(
                    f"the {flag} flag of a program must be True or False, "
                    f"got a {type(value).__name__}"
                )
        marks = state.pop("marks", set())
        if not isinstance(marks, set) or not all(
            type(key) is tuple and all(type(part) is str for part in key) for key in marks
        ):
            raise ValueError("the marks of a program must be a set of tuples of texts")
        # a program stored when marks were free binary columns holds them under keys of a kind
        # of their own
        marks |= {
            key[1:]
            for key in store.keys
            if type(key) is tuple and key[:1] == ("mark",) and all(type(p) is str for p in key)
        }
        self.__dict__.update(state)
        self.marks = marks
        self._store = store
        # A read does not restore the process-wide counter: keep fresh numbers above ours.
        Variable.VARIABLE_NUMBER = max(Variable.VARIABLE_NUMBER, number + 1)


_program.setup(sys.modules[__name__], Variable, Inequation, InequalityType)


def _raise_type(var: Variable, requested: VariableType) -> None:
    """Make ``var`` at least as restricted as ``requested``, never less."""
    raised = _program.raised(var.type, requested)
    if raised is not var.type:
        var.set_type(raised)


def _name(value: Any, where: str) -> str:
    if isinstance(value, str):
        return value
    if isinstance(value, Individual):
        return str(value)
    raise TypeError(f"{where} expects a name, got {value!r}")


def _describe(values: tuple[Any, ...]) -> str:
    return "(" + ", ".join(type(v).__name__ for v in values) + ")"


# ------------------------------------------------------------------------------------------------
# The solver model: built from arrays in one pass, solved, and dropped.

_TOLERANCE = 1e-9
_OPTIONS = (
    ("output_flag", False),
    ("mip_rel_gap", 0.0),
    ("mip_abs_gap", 1e-9),
    ("primal_feasibility_tolerance", _TOLERANCE),
    ("mip_feasibility_tolerance", _TOLERANCE),  # HiGHS applies it to rows and integrality
    # every number below the solver's infinity is taken where it is given, so the solver takes
    # it in the matrix too (by default it refuses entries from 1e15 on)
    ("large_matrix_value", SOLVER_INFINITY),
    # Two presolve reductions report a worse optimum as optimal on programs of the tableau under
    # this tolerance: the aggregator (bit 12 of the rule mask) and parallel rows and columns
    # (bit 13), each alone on the program of definitions through a weighted sum and a recursive
    # conjunction (tests/reasoning/test_degree_directions.py). They stay off. Probing (bit 15),
    # which did so under HiGHS 1.15, finds the optimum under 1.16 on every program of the test
    # suite and of the differential check (tools/milp_differential.py).
    ("presolve_rule_off", (1 << 12) | (1 << 13)),
)


class SolverModel:
    """The arrays of one solve: columns, CSR rows and the objective. Never stored in a KB."""

    def __init__(
        self,
        names: list[str],
        column_data: tuple[Any, Any, Any],
        rows: tuple[Any, Any, Any, Any, Any],
        objective: tuple[Any, float],
    ) -> None:
        self.names = names
        self.lower, self.upper, self.integral = column_data
        self.start, self.index, self.value, self.row_lower, self.row_upper = rows
        self.cost, self.offset = objective
        # where columns were set aside: the positions of the solver's columns among `names`,
        # and the value of every column that the solver does not hold
        self.columns: Any = None
        self.fill: Any = None


def build_model(helper: MILPHelper, objective: Expression | None) -> SolverModel | Solution:
    """The solver arrays of the program, or an inconsistent Solution when a constant row is
    violated. No solver call is made here."""
    _import_solver_modules()
    import numpy as np

    store = helper._store
    # Raises on a NaN or an infinity in a row: the last guard before the solver (the numbers a
    # user gives are checked where they are given).
    arrays = store.arrays(helper.crisp_concepts, helper.crisp_roles, helper.binary_flag)
    if arrays is None:
        return Solution(False)  # a constant row is violated
    names, lower, upper, integral, start, index, value, row_lower, row_upper, cancelled = arrays

    # a variable of the objective that the program does not hold is a column of this solve only
    extra: dict[str, Variable] = {}
    cost_index: list[int] = []
    cost_value: list[float] = []
    offset = 0.0
    # Reading the objective may run Python code (a number's conversion, a variable's name), which
    # may change the program after its arrays were read: a column is the arrays' own only where
    # they name it so, else it is found among their names (made into a table when first needed).
    position: dict[str, int] | None = None
    if objective is not None:
        offset = float(objective.constant)
        for term in objective.terms:
            name = str.__str__(term.variable.name)  # a plain text: its look-ups run no code
            i = store.column(name)
            if i is not None and (i >= len(names) or names[i] != name):
                if position is None:
                    position = {known: k for k, known in enumerate(names)}
                i = position.get(name)
            if i is None:
                if name not in extra:
                    extra[name] = term.variable
                i = len(names) + list(extra).index(name)
            cost_index.append(i)
            cost_value.append(term.coefficient)

    lower, upper, integral = (
        np.frombuffer(data, dtype=dtype)
        for data, dtype in zip((lower, upper, integral), (float, float, np.int32))
    )
    if extra:
        more = _extra_columns(helper, list(extra.values()), np)
        lower, upper, integral = (
            np.concatenate(pair) for pair in zip((lower, upper, integral), more)
        )
        names = [*names, *extra]
    cost = np.zeros(len(names))
    if cost_index:
        np.add.at(cost, np.asarray(cost_index), np.asarray(cost_value, dtype=float))

    # the solver takes a number of 1e20 or more for infinite: no such objective means anything
    if not ((np.abs(cost) < SOLVER_INFINITY).all() and abs(offset) < SOLVER_INFINITY):
        raise ValueError(
            "the objective holds a NaN or infinite number, or one of 1e20 or more in size, "
            "which the solver takes for infinite"
        )
    if cancelled:
        return Solution(False)  # a row whose terms cancelled out is a constant row after all
    start, index, value, row_lower, row_upper = (
        np.frombuffer(data, dtype=dtype)
        for data, dtype in zip(
            (start, index, value, row_lower, row_upper), (np.int64, np.int32, float, float, float)
        )
    )
    model = SolverModel(
        names, (lower, upper, integral), (start, index, value, row_lower, row_upper), (cost, offset)
    )
    _set_aside_free_columns(model, np)
    return model


def _set_aside_free_columns(model: SolverModel, np: Any) -> None:
    """Takes out of the solver's arrays the columns that no row holds and the objective does
    not weigh: each takes a bound of its own, the lower where finite, else the upper, else 0,
    as the solver leaves such a column. A column whose bounds admit no value (crossed, both
    infinite on one side, or an integer one between integers) stays, for the solver to find
    the program infeasible, and so does one with a bound that the solver takes for infinite."""
    lower, upper = model.lower, model.upper
    fill = np.where(np.isfinite(lower), lower, np.where(np.isfinite(upper), upper, 0.0))
    free = np.ones(len(lower), dtype=bool)
    free[model.index] = False
    free &= model.cost == 0
    free &= (lower <= fill) & (fill <= upper)
    for bound in (lower, upper):
        free &= np.isinf(bound) | (np.abs(bound) < SOLVER_INFINITY)
    integral = model.integral != 0
    whole = (np.floor(lower) == lower) | np.isinf(lower)
    whole &= (np.floor(upper) == upper) | np.isinf(upper)
    free &= ~integral | whole
    if not free.any():
        return
    model.fill = fill
    kept = ~free
    model.columns = np.flatnonzero(kept)
    position = np.cumsum(kept, dtype=np.int64) - 1
    model.index = position[model.index].astype(np.int32)
    model.lower, model.upper, model.integral, model.cost = (
        model.lower[kept],
        model.upper[kept],
        model.integral[kept],
        model.cost[kept],
    )


def load_model(model: SolverModel, objective: bool = True, presolve: bool = True) -> Any:
    """A new HiGHS instance holding the model; the caller runs it and drops it."""
    _import_solver_modules()
    import highspy
    import numpy as np

    # The core class: the Python wrapper prints a banner on stdout when first made.
    highs = getattr(highspy, "_Highs", highspy.Highs)()
    for option, setting in _OPTIONS:
        _set_option(highs, option, setting)
    if not presolve:
        _set_option(highs, "presolve", "off")
    num_row = len(model.row_lower)
    status = highs.passModel(
        len(model.lower),
        num_row,
        len(model.index),
        int(highspy.MatrixFormat.kRowwise),
        int(highspy.ObjSense.kMinimize),
        model.offset if objective else 0.0,
        model.cost if objective else np.zeros(len(model.cost)),
        model.lower,
        model.upper,
        model.row_lower,
        model.row_upper,
        model.start[:num_row].astype(np.int32),
        model.index,
        model.value,
        model.integral,
    )
    if status == highspy.HighsStatus.kError:
        raise RuntimeError("the solver refused the model")
    return highs


def _solve(helper: MILPHelper, objective: Expression | None) -> Solution:
    _import_solver_modules()
    import highspy

    model = build_model(helper, objective)
    if isinstance(model, Solution):
        return model
    if not model.names and len(model.lower) == 0:
        return Solution(True, model.offset, {})
    names, columns, fill = model.names, model.columns, model.fill
    if columns is not None and len(columns) == 0:
        # every column is set aside: no row is left, and the objective is its constant
        return Solution.named_when_read(model.offset, names, fill.tolist())
    highs = load_model(model)
    del model  # the solver holds its own copy: ours goes before it runs
    _run(highs)
    codes = highspy.HighsModelStatus
    status = highs.getModelStatus()
    if status in (codes.kSolveError, codes.kPresolveError, codes.kPostsolveError):
        # The solver's presolve has failed on models that it solves without it: the same model,
        # solved once more without presolve, decides.
        del highs
        model = build_model(helper, objective)
        if isinstance(model, Solution):
            return model
        names, columns, fill = model.names, model.columns, model.fill
        highs = load_model(model, presolve=False)
        del model
        _run(highs)
        status = highs.getModelStatus()
    if status in (codes.kOptimal, codes.kModelEmpty):
        optimum = float(highs.getInfo().objective_function_value)
        col_value = highs.getSolution().col_value
        del highs  # and the solver's memory goes before the solution is made
        if columns is not None:
            # the solver's columns among the ones set aside: plain floats all
            full = fill.copy()
            full[columns] = col_value
            col_value = full.tolist()
        elif type(col_value) is not list or (col_value and type(col_value[0]) is not float):
            # plain floats: a Solution must pickle without naming numpy
            col_value = list(map(float, col_value))
        return Solution.named_when_read(optimum, names, col_value)
    if status == codes.kInfeasible:
        return Solution(False)
    text = highs.modelStatusToString(status)
    if status == codes.kUnboundedOrInfeasible:
        # Tell the two apart: without an objective only feasibility is left to decide.
        del highs
        model = build_model(helper, objective)
        if isinstance(model, Solution):
            return model
        again = load_model(model, objective=False, presolve=False)
        _run(again)
        if again.getModelStatus() == codes.kInfeasible:
            return Solution(False)
    raise RuntimeError(f"the solver stopped with status: {text}")


def _run(highs: Any) -> None:
    """Run the solver so that Ctrl-C (or any signal whose handler raises) stops it.

    Signal handlers run in the main thread alone, between two steps of Python, and the solver
    runs with the interpreter lock released and calls back from whichever of its threads is
    searching. So the main thread does not run the solver: it starts the solve in a thread of
    its own and waits for it in short steps, between which Python runs the handlers of the
    signals that arrived, whichever thread of the process the system gave them to. The first
    thing a handler raises (KeyboardInterrupt, a caller's timeout) asks the solver to stop: the
    interrupt callback (``_program.SolveWatch``), which every interrupt check of the solver calls
    in presolve, simplex, interior point and branch and bound, tells it to stop from then on. The
    main thread waits for the solver to return, so that nothing of the solve outlives it, and
    then raises what the handler raised; what a later handler raises meanwhile is dropped. The
    model belongs to this solve alone, so the program is left as it was. A handler that does not
    raise lets the solve go on. Outside the main thread no handler runs, and the solver runs
    there directly. No handler is installed or changed.
    """
    if threading.current_thread() is not threading.main_thread():
        highs.run()
        return
    import highspy

    watch = _program.SolveWatch()
    highs.setCallback(watch, None)
    kinds = highspy.cb.HighsCallbackType
    for kind in (
        kinds.kCallbackSimplexInterrupt,
        kinds.kCallbackIpmInterrupt,
        kinds.kCallbackMipInterrupt,
    ):
        highs.startCallback(kind)

    def solve() -> None:
        try:
            highs.run()
        finally:
            # the solver's pool of threads belongs to the thread that ran it: ended here, whole,
            # before this thread ends (left to the thread's end, it was taken down while its
            # threads could still be running, and the process crashed about once in the suite's
            # twenty runs)
            highs.resetGlobalScheduler(True)

    _in_worker(solve, watch.stop)


# How long the main thread waits at a time while a worker runs: the longest a signal's handler
# waits to run.
_STEP = 0.05


def _in_worker(work: Any, stop: Any = None) -> Any:
    """work() run in a thread of its own while the main thread waits for it in steps of _STEP
    seconds, running the signal handlers between them. The first exception a handler raises is
    raised once the work has ended (calling stop() first, where given, to cut it short); the work
    itself is never cut in the middle of a step of Python, so that what it makes is made whole.

    The wait is a plain lock, taken here and released by the work's thread when it is done: a
    handler's exception may land anywhere in the wait, and a lock's acquire either takes the lock
    or not, where a condition's wait can be left with its lock half given back. The flag, set
    before the release, says that the work is done even where the exception came between a
    successful acquire and the line after it."""
    outcome: list[Any] = [None, None, False]  # value, exception, done
    ended = threading.Lock()
    ended.acquire()

    def target() -> None:
        try:
            outcome[0] = work()
        except BaseException as error:  # handed to the main thread
            outcome[1] = error
        finally:
            outcome[2] = True
            ended.release()

    worker = threading.Thread(target=target, name="quorvant-worker", daemon=True)
    caught: BaseException | None = None
    worker.start()
    while not outcome[2] or worker.is_alive():
        try:
            if outcome[2]:
                worker.join(_STEP)
            else:
                ended.acquire(timeout=_STEP)
        except BaseException as error:  # what a signal handler raised
            if caught is None:
                caught = error
                if stop is not None:
                    stop()
    if outcome[1] is not None:
        raise outcome[1]
    if caught is not None:
        raise caught
    return outcome[0]


_SOLVER_MODULES = ("numpy", "highspy")


def _import_solver_modules() -> None:
    """numpy and highspy, imported on the first solve, whole: a library cut short in its import
    (by a Ctrl-C that lands there) would stay half-made in the process, so in the main thread the
    import runs in a worker, where no signal handler runs, and a handler's exception is raised
    once it is done. Quick once they are imported."""
    if all(name in sys.modules for name in _SOLVER_MODULES):
        return

    def load() -> None:
        import highspy  # noqa: F401
        import numpy  # noqa: F401

    if threading.current_thread() is not threading.main_thread():
        load()
    else:
        _in_worker(load)


def _extra_columns(helper: MILPHelper, variables: list[Variable], np: Any) -> tuple[Any, Any, Any]:
    """Bounds and integrality of variables that the program does not hold, by their type; under
    classical semantics nothing of this program owns them."""
    lower, upper, integral = [], [], []
    for var in variables:
        if var.type in (VariableType.BINARY, VariableType.SEMI_CONTINUOUS):
            lower.append(0.0)
            upper.append(1.0)
        else:
            lower.append(float(var.lower))
            upper.append(float(var.upper))
        integral.append(int(var.type in (VariableType.BINARY, VariableType.INTEGER)))
    return (
        np.asarray(lower, dtype=float),
        np.asarray(upper, dtype=float),
        np.asarray(integral, dtype=np.int32),
    )


def _set_option(highs: Any, option: str, setting: Any) -> None:
    import highspy

    if highs.setOptionValue(option, setting) != highspy.HighsStatus.kOk:
        raise RuntimeError(f"the solver does not accept the option {option} = {setting!r}")
