"""Explicit checks for the independent test scripts.

Unlike assert statements, which python -O and PYTHONOPTIMIZE remove, a failed
expect() always stops the script with a traceback and a non-zero exit.
"""


class CheckFailed(Exception):
    pass


def expect(condition, *detail):
    """Fails the script when condition is false; detail says what was compared."""
    if not condition:
        raise CheckFailed(" ".join(d if isinstance(d, str) else repr(d) for d in detail) or "check failed")
