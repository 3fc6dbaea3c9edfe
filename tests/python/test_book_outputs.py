"""Outputs are written whole or not at all: a failed write leaves the file that was there as it was
and no temporary file; a path that cannot be written is refused before anything is made."""

import io
import pathlib

import matplotlib.figure
import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET, book_table
from vandrel_book import plot_curves, run_book, write_table
from vandrel_book.outputs import OutputFiles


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
