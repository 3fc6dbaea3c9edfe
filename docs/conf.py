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
html_static_path = ["_static"]
html_css_files = ["vandrel.css"]

# Every example runs, ">>>" blocks outside doctest directives too. Each page of the guide and of the
# module's reference defines the objects its examples use in a block at its top, and each example of
# the job package defines its own, as a reader copies them: no example runs on hidden objects.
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
# Running the package as a module is the command, documented in vandrel_book.cli.
autoapi_ignore = ["*/vandrel_book/__main__.py"]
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


# Stub-only modules: the bases that gather what the enumerations and the concrete classes share (they
# do not exist at run time). Their pages stay, for the links of "Bases:", out of the navigation.
_STUB_ONLY_PAGES = {"api/vandrel/_enum/index", "api/vandrel/_state/index"}


def _edit_source(app, docname, source):  # noqa: ANN001, ARG001 - Sphinx's signature
    """Keep the stub-only modules out of the navigation."""
    if docname == "api/vandrel/index":
        for page in _STUB_ONLY_PAGES:
            source[0] = source[0].replace(f"   /{page}\n", "")
    elif docname in _STUB_ONLY_PAGES:
        source[0] = ":orphan:\n\n" + source[0]


def setup(app):  # noqa: ANN001, ANN201
    app.connect("autoapi-skip-member", _skip_member)
    app.connect("source-read", _edit_source)


# The guide's figures: drawn anew by every build, shown at the resolution they are drawn at.
plot_formats = [("png", 110)]
plot_html_show_formats = False
plot_html_show_source_link = False
plot_include_source = False
plot_working_directory = str(ROOT)
