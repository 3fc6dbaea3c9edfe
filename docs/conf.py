"""Sphinx configuration of the documentation site: ``bash scripts/docs.sh`` builds it."""

import pathlib
import shutil
import sys

import vandrel_book

DOCS = pathlib.Path(__file__).resolve().parent
ROOT = DOCS.parent
# The guide's plots import their helper from here.
sys.path.insert(0, str(DOCS))

project = "vandrel"
author = "the vandrel developers"
copyright = "the vandrel developers"  # noqa: A001 - the name Sphinx reads
release = "0.1.0"

extensions = [
    "sphinx.ext.doctest",
    "sphinx.ext.napoleon",
    "autoapi.extension",
    "matplotlib.sphinxext.plot_directive",
]
exclude_patterns = ["_build"]
html_theme = "furo"
html_title = "vandrel"

# Every example runs, on fresh objects per page; ">>>" blocks outside doctest directives too.
doctest_global_setup = (DOCS / "doctest_setup.py").read_text()
doctest_test_doctest_blocks = "default"

napoleon_numpy_docstring = True
napoleon_google_docstring = False

# The stubs are installed as the distribution "vandrel-stubs", which is no module name: the
# reference reads a copy under the name the module is imported by.
STUBS = DOCS / "_build" / "stubs" / "vandrel"
shutil.rmtree(STUBS, ignore_errors=True)
shutil.copytree(ROOT / "stubs" / "vandrel-stubs", STUBS)

autoapi_dirs = [str(STUBS), str(ROOT / "python" / "vandrel_book")]
autoapi_root = "api"
autoapi_add_toctree_entry = False
autoapi_member_order = "bysource"
autoapi_python_class_content = "both"
# The extension's methods carry a leading underscore by design: its underscore members are its API.
autoapi_options = ["members", "undoc-members", "private-members", "show-inheritance", "show-module-summary",
                   "special-members", "imported-members"]
# Pickling's hooks are listed once, on the class every object inherits them from.
_PICKLING = {"__getstate__", "__setstate__", "__reduce__"}
# What the job package exports is documented where it is imported from (vandrel_book.run_book), once.
_BOOK_EXPORTS = set(vandrel_book.__all__)


def _skip_member(app, what, name, obj, skip, options):  # noqa: ANN001, ARG001 - Sphinx's signature
    """Skip the job package's internals and the second entry of its exports; keep the extension's
    underscored methods."""
    parts = name.split(".")
    short = parts[-1]
    if parts[0] == "vandrel_book":
        if short.startswith("_") and not short.startswith("__"):
            return True
        if len(parts) == 3 and short in _BOOK_EXPORTS:
            return True
    if short in _PICKLING and not name.startswith("vandrel._state"):
        return True
    return skip


def setup(app):  # noqa: ANN001, ANN201
    app.connect("autoapi-skip-member", _skip_member)


# The guide's figures: drawn anew by every build, shown at the resolution they are drawn at.
plot_formats = [("png", 110)]
plot_html_show_formats = False
plot_html_show_source_link = False
plot_include_source = False
plot_working_directory = str(ROOT)
