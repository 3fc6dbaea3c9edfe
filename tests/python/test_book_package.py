"""What the installed package brings beside its modules: the example market as package data (and
books generated on it by no call NumPy deprecates), one line that says what to install when the
libraries of the "book" extra are missing (from ``import vandrel_book`` and from the command), and
the command's version."""

import datetime as dt
import importlib.metadata
import os
import pathlib
import re
import subprocess
import sys
import warnings

import pandas as pd
import pytest

import vandrel_book as vb
from vandrel_book._requirements import BOOK_EXTRA_MODULES

COMMAND = pathlib.Path(sys.executable).parent / "vandrel-risk"
INSTALL = "pip install 'vandrel[book]'"


def test_the_example_market_ships_with_the_package_and_values_the_same_as_a_table_or_a_file():
    path = vb.example_market_path()
    assert path.is_file() and path.parent.parent == pathlib.Path(vb.__file__).parent
    market = vb.example_market()
    assert len(market) == 25 and market["maturity_date"].dtype.kind == "M"
    book = vb.generate_book(path, dt.date(2024, 3, 28), 40)
    from_table = vb.run_book(market, book, dt.date(2024, 3, 28)).table
    from_file = vb.run_book(path, book, dt.date(2024, 3, 28)).table
    assert from_table["error"].isna().all()
    pd.testing.assert_frame_equal(from_table, from_file)


def test_a_generated_book_makes_no_call_numpy_deprecates():
    # A deprecation is an error in a later NumPy: a generic timedelta unit was one.
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        book = vb.generate_book(vb.example_market_path(), dt.date(2024, 3, 28), 200, pool=60)
    assert len(book) == 200


def test_the_checked_libraries_are_those_of_the_book_extra():
    extra = {re.split(r"[ ;<>=!\[]", requirement)[0].lower()
             for requirement in importlib.metadata.requires("vandrel") if 'extra == "book"' in requirement}
    providers = importlib.metadata.packages_distributions()
    assert {providers[name][0].lower() for name in BOOK_EXTRA_MODULES} == extra


def _blocking(tmp_path, module):
    """An environment in which ``module`` cannot be imported: a sitecustomize that blocks it, first
    on the path of every Python started with it."""
    (tmp_path / "sitecustomize.py").write_text(f"import sys\nsys.modules[{module!r}] = None\n")
    return {**os.environ, "PYTHONPATH": os.pathsep.join(filter(None, [str(tmp_path), os.environ.get("PYTHONPATH")]))}


@pytest.mark.parametrize("module", BOOK_EXTRA_MODULES)
def test_import_without_a_library_of_the_extra_says_in_one_line_what_to_install(tmp_path, module):
    done = subprocess.run([sys.executable, "-c", "import vandrel_book"], env=_blocking(tmp_path, module),
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    last = done.stderr.splitlines()[-1]
    assert last.startswith("ImportError: vandrel_book needs the libraries of the book extra (")
    assert f"{module}" in last and last.endswith(INSTALL)


@pytest.mark.parametrize("arguments", [["--help"], ["--version"], ["--market", "m.csv", "--book", "b.csv"]])
def test_the_command_without_the_extra_prints_one_line_and_exits_with_status_3(tmp_path, arguments):
    done = subprocess.run([str(COMMAND), *arguments], env=_blocking(tmp_path, "holidays"), capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stdout) == (3, "")
    assert done.stderr == ("vandrel-risk: vandrel_book needs the libraries of the book extra (holidays missing): "
                           f"{INSTALL}\n")


def test_the_command_keeps_the_traceback_of_any_other_failed_import(tmp_path):
    done = subprocess.run([str(COMMAND), "--help"], env=_blocking(tmp_path, "vandrel"), capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 1
    assert done.stderr.startswith("Traceback") and "import of vandrel halted" in done.stderr.splitlines()[-1]


def test_the_command_prints_the_installed_version():
    done = subprocess.run([str(COMMAND), "--version"], capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stdout) == (0, f"vandrel-risk {importlib.metadata.version('vandrel')}\n")
