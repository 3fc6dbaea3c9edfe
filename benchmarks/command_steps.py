"""``vandrel-risk`` with a wall clock around each of its main steps (run by engine_throughput.py):

    python benchmarks/command_steps.py STEPS.json VANDREL-RISK-ARGUMENT ...

Runs the command as ``vandrel-risk`` does (``vandrel_book.cli.main`` with the given arguments) and
exits with its status. Writes to STEPS.json the ``time.time()`` at which this interpreter ran its first
line and at which it had imported the command, the seconds of ``main`` and the seconds spent in each
step: the functions that ``run_book`` and the command call by name, each wrapped in a timer that costs
microseconds (``run_book`` is timed whole too, around the steps it calls).
"""

from __future__ import annotations

import time

STARTED = time.time()

import functools  # noqa: E402  (the clock above starts before any import)
import json  # noqa: E402
import sys  # noqa: E402
from collections.abc import Callable  # noqa: E402
from types import ModuleType  # noqa: E402

# The step each function is timed in, by the module that calls it by name.
RUN_STEPS = {"load_inputs": "inputs", "evaluation_context": "curves", "build_curves": "curves",
             "market_data": "curves", "value_partitions": "valuation", "book_table": "join",
             "value_partition": "market instruments", "curve_points": "curve points", "hedge_book": "hedge"}
COMMAND_STEPS = {"run_book": "run_book", "summary": "summary", "write_table": "writing the table"}


def timed(module: ModuleType, name: str, step: str, seconds: dict[str, float]) -> None:
    """Replace ``module.name`` by the same function adding its wall-clock seconds to ``seconds[step]``."""
    inner: Callable = getattr(module, name)

    @functools.wraps(inner)
    def wrapper(*args: object, **kwargs: object) -> object:
        started = time.perf_counter()
        try:
            return inner(*args, **kwargs)
        finally:
            seconds[step] = seconds.get(step, 0.0) + time.perf_counter() - started

    setattr(module, name, wrapper)


def main() -> int:
    from vandrel_book import cli, run

    imported = time.time()
    seconds: dict[str, float] = {}
    for module, steps in ((run, RUN_STEPS), (cli, COMMAND_STEPS)):
        for name, step in steps.items():
            timed(module, name, step, seconds)
    began = time.perf_counter()
    try:
        return cli.main(sys.argv[2:])
    finally:
        with open(sys.argv[1], "w") as sink:
            json.dump({"started": STARTED, "imported": imported, "main": time.perf_counter() - began,
                       "steps": seconds}, sink)


# Dask's worker processes import this module again: only the command runs main().
if __name__ == "__main__":
    sys.exit(main())
