"""The entry point of the command ``vandrel-risk``: runs :func:`vandrel_book.cli.main`.

It lives outside the package ``vandrel_book`` because it must run when that package cannot be
imported: without the libraries of the "book" extra, the command says in one line what to install
and exits with status 3, instead of ending in a traceback.
"""

from __future__ import annotations

import sys

MISSING_LIBRARIES = 3


def main() -> int:
    """Run the command; status 3, and one line on standard error, when ``vandrel_book`` cannot be
    imported."""
    try:
        from vandrel_book.cli import main as run
    except ImportError as exc:
        if exc.name != "vandrel_book":
            raise
        print(f"vandrel-risk: {exc}", file=sys.stderr)
        return MISSING_LIBRARIES
    return run()
