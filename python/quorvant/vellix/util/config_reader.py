"""Process-wide reasoning switches."""


class ConfigReader:
    """Class-level switches, read afresh by the reasoner at every use.

    EPSILON turns strict comparisons into non-strict ones. It must stay well above the
    solver's feasibility tolerance (1e-9) and above the slack that big-M rows can gain from
    nearly-integral binaries (3 * MAXVAL2 * 1e-9); change it together with those limits.
    """

    DEBUG_PRINT: bool = False
    OPTIMIZATIONS: int = 1
    EPSILON: float = 0.001
    MAX_INDIVIDUALS: int = 5000
    ANYWHERE_SIMPLE_BLOCKING: bool = True
    ANYWHERE_DOUBLE_BLOCKING: bool = True
