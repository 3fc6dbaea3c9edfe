"""The check, on import of the package, that the libraries of the "book" extra are installed.

The extension module ``vandrel`` needs none of them, so a plain ``pip install vandrel`` lacks them;
without this check the first module that imports one would fail with a bare ModuleNotFoundError.
"""

from __future__ import annotations

import importlib.util

# The import names of the "book" extra's distributions (pyproject.toml): dateutil is python-dateutil.
BOOK_EXTRA_MODULES = ("pandas", "pyarrow", "holidays", "pandas_market_calendars", "dateutil", "matplotlib",
                      "distributed", "tqdm")

_missing = [name for name in BOOK_EXTRA_MODULES if importlib.util.find_spec(name) is None]
if _missing:
    # name is the module that cannot be imported, as for any ImportError: the command's launcher tells
    # this failure from others by it.
    raise ImportError(f"vandrel_book needs the libraries of the book extra ({', '.join(_missing)} missing): "
                      "pip install 'vandrel[book]'", name="vandrel_book")
