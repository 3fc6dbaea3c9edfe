"""Outputs are written whole or not at all: a failed write leaves the file that was there as it was
and no temporary file; a path that cannot be written is refused before anything is made. So is a
directory of outputs: a new one appears whole at its commit, one that is there has its files
replaced together."""

import contextlib
import io
import pathlib

import matplotlib.figure
import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import plot_curves, run_book, write_table
from vandrel_book.outputs import OutputDirectory, OutputFiles


@pytest.fixture(scope="module")
def result():
    return run_book(BOOK_MARKET, book_table(), BOOK_DATE)


def full(_, target, *__, **___):
    """A writer that runs out of room halfway."""
    pathlib.Path(target).write_text("half")
    raise OSError(28, "No space left on device")


@pytest.mark.parametrize("write, name, writer, method", [
    (lambda result, path: write_table(result.table, path), "risk.csv", pd.DataFrame, "to_csv"),
    (lambda result, path: write_table(result.table, path), "risk.parquet", pd.DataFrame, "to_parquet"),
    (plot_curves, "curves.png", matplotlib.figure.Figure, "savefig"),
], ids=["csv", "parquet", "png"])
def test_a_failed_write_leaves_the_file_there_as_it_was(write, name, writer, method, result, tmp_path, monkeypatch):
    path = tmp_path / name
    path.write_text("yesterday's")
    write(result, path)
    written = path.read_bytes()
    assert written != b"yesterday's" and [child.name for child in tmp_path.iterdir()] == [name]
    monkeypatch.setattr(writer, method, full)
    with pytest.raises(OSError, match="No space left on device"):
        write(result, path)
    assert path.read_bytes() == written and [child.name for child in tmp_path.iterdir()] == [name]


def test_a_plot_goes_to_a_file_opened_for_it_as_it_is(result):
    drawn = io.BytesIO()
    plot_curves(result, drawn)
    assert drawn.getvalue().startswith(b"\x89PNG")


@pytest.mark.parametrize("unwritable", ["directory", "/proc/risk.csv"])
def test_outputs_that_cannot_be_written_are_refused_before_any_is_made(unwritable, tmp_path):
    (tmp_path / "directory").mkdir()
    path = tmp_path / unwritable
    with pytest.raises(OSError) as refused:
        OutputFiles([tmp_path / "risk.csv", path])
    assert refused.value.filename == str(path)
    assert [child.name for child in tmp_path.iterdir()] == ["directory"]


def listing(folder, hidden=True):
    """What is under ``folder``: each file's text and each directory (None) by relative path; without
    ``hidden``, only what a reader of the outputs' names sees (no temporary names, which start with a dot)."""
    return {str(path.relative_to(folder)): path.read_text() if path.is_file() else None
            for path in sorted(folder.rglob("*")) if hidden or not path.name.startswith(".")}


@pytest.fixture(params=["new", "previous run's"])
def run_directory(request, tmp_path):
    """The directory a run writes: not there yet, or there with a previous run's files."""
    path = tmp_path / "run"
    if request.param == "previous run's":
        path.mkdir()
        (path / "positions.csv").write_text("yesterday's")
        (path / "notes.txt").write_text("not written again")
    return path


def test_a_directory_of_outputs_changes_only_at_its_commit(run_directory, tmp_path):
    before = listing(tmp_path)
    with OutputDirectory(run_directory) as out:
        # write_table picks the format by the suffix: the file to write keeps it.
        write_table(pd.DataFrame({"position_id": ["P1"], "dv01_money": [793.99]}), out.path("positions.csv"))
        out.path("summary.json").write_text("{}")
        assert listing(tmp_path, hidden=False) == before
        out.commit()
    assert listing(tmp_path) == {**before, "run": None, "run/positions.csv": "position_id,dv01_money\nP1,793.99\n",
                                 "run/summary.json": "{}"}


@pytest.mark.parametrize("fails", [True, False], ids=["block fails", "no commit"])
def test_a_directory_of_outputs_not_committed_leaves_nothing(fails, run_directory, tmp_path):
    before = listing(tmp_path)
    with contextlib.suppress(OSError), OutputDirectory(run_directory) as out:
        out.path("positions.csv").write_text("half")
        if fails:
            raise OSError(28, "No space left on device")
    assert listing(tmp_path) == before


@pytest.mark.parametrize("unwritable", ["missing/run", "file", "/proc", "/proc/run"])
def test_a_directory_that_cannot_be_written_is_refused_before_any_is_made(unwritable, tmp_path):
    (tmp_path / "file").write_text("")
    path = tmp_path / unwritable
    with pytest.raises(OSError) as refused:
        OutputDirectory(path)
    assert refused.value.filename == str(path)
    assert listing(tmp_path) == {"file": ""}


@pytest.mark.parametrize("name", ["", ".", "..", "../positions.csv", "tables/positions.csv", "/tmp/positions.csv"])
def test_outputs_of_a_directory_are_named_by_plain_file_names(name, tmp_path):
    with OutputDirectory(tmp_path / "run") as out:
        with pytest.raises(ValueError, match="plain file name"):
            out.path(name)
        out.commit()
    assert listing(tmp_path) == {"run": None}
