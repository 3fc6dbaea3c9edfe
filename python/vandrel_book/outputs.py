"""Files written whole or not at all.

Each is written to a temporary name in its own directory, renamed over its path once written. A run
that writes several renames them together, once every one is written, so that a failure at any point
leaves none of them behind (nor any temporary file); one that writes a directory of them makes a new
directory appear whole, with all its files."""

from __future__ import annotations

import contextlib
import errno
import os
import pathlib
import secrets
import shutil
import tempfile
from collections.abc import Iterable, Iterator
from types import TracebackType
from typing import BinaryIO


@contextlib.contextmanager
def _naming(path: pathlib.Path) -> Iterator[None]:
    """An OSError of the block raised again as one about ``path`` (the path the caller gave, not the
    temporary one that failed)."""
    try:
        yield
    except OSError as exc:
        raise OSError(exc.errno, exc.strerror, str(path)) from exc


def _reserve(path: pathlib.Path) -> pathlib.Path:
    """A new empty file beside ``path`` (made with the permissions a new file gets), or OSError
    naming ``path`` when none can be made there or ``path`` is a directory.

    Its name keeps the suffix of ``path`` last, so that a writer that picks the format by the suffix
    (pandas, matplotlib) writes the temporary file as it would ``path``."""
    if path.is_dir():
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), str(path))
    temporary = path.with_name(f".{path.stem}.{secrets.token_hex(4)}.tmp{path.suffix}")
    with _naming(path):
        temporary.open("xb").close()
    return temporary


class OutputFiles:
    """The outputs of a run, written together.

    A temporary file beside each path, made at once (so a path that cannot be written is found
    before any work), renamed over the paths by :meth:`commit`, removed by :meth:`discard` or at the
    end of a ``with`` block that did not commit.

    Parameters
    ----------
    paths : Iterable[str or pathlib.Path]
        The files to write; each directory must exist and take new files.

    Raises
    ------
    OSError
        With the path as ``filename``, for a path that is a directory or whose directory takes no
        new file; nothing is left behind.

    Examples
    --------
    >>> import pathlib
    >>> import tempfile
    >>> from vandrel_book.outputs import OutputFiles
    >>> folder = pathlib.Path(tempfile.mkdtemp())
    >>> with OutputFiles([folder / "a.txt", folder / "b.txt"]) as files:
    ...     _ = files.temporary(folder / "a.txt").write_text("a")
    ...     _ = files.temporary(folder / "b.txt").write_text("b")
    ...     files.commit()
    >>> sorted(path.name for path in folder.iterdir())
    ['a.txt', 'b.txt']
    """

    def __init__(self, paths: Iterable[str | pathlib.Path]) -> None:
        self._temporary: dict[pathlib.Path, pathlib.Path] = {}
        try:
            for path in paths:
                self.add(path)
        except OSError:
            self.discard()
            raise

    def add(self, path: str | pathlib.Path) -> pathlib.Path:
        """The temporary file to write ``path`` to, made now if it is not among the outputs yet.

        OSError names ``path`` as for the constructor, the other outputs kept."""
        path = pathlib.Path(path)
        if path not in self._temporary:
            self._temporary[path] = _reserve(path)
        return self._temporary[path]

    def temporary(self, path: str | pathlib.Path) -> pathlib.Path:
        """The temporary file to write ``path`` to."""
        return self._temporary[pathlib.Path(path)]

    def commit(self) -> None:
        """Rename every temporary file over its path."""
        for path, temporary in self._temporary.items():
            os.replace(temporary, path)
        self._temporary = {}

    def discard(self) -> None:
        """Remove the temporary files that are left."""
        for temporary in self._temporary.values():
            temporary.unlink(missing_ok=True)
        self._temporary = {}

    def __enter__(self) -> OutputFiles:
        return self

    def __exit__(self, kind: type[BaseException] | None, exc: BaseException | None,
                 traceback: TracebackType | None) -> None:
        self.discard()


def _file_name(name: str) -> str:
    """``name`` if it names a file of a directory itself, not a path through others; else ValueError."""
    if name in ("", ".", "..") or "/" in name:
        raise ValueError(f"{name!r}: an output is named by a plain file name (no '/', not '.' or '..')")
    return name


def _building(path: pathlib.Path) -> pathlib.Path:
    """Where the directory ``path`` is written: ``path`` itself when it is one (checked to take new
    files), else a new empty sibling directory; OSError naming ``path`` when neither will do."""
    with _naming(path):
        if path.is_dir():
            # Unnamed, or removed as soon as made: nothing is left even if the process dies here.
            tempfile.TemporaryFile(dir=path).close()
            return path
        if os.path.lexists(path):
            raise NotADirectoryError(errno.ENOTDIR, os.strerror(errno.ENOTDIR), str(path))
        fresh = path.with_name(f".{path.name}.{secrets.token_hex(4)}.tmp")
        # os.mkdir, not tempfile.mkdtemp: the directory keeps the permissions a new one gets (mkdtemp
        # makes it its owner's only), since it becomes the output.
        fresh.mkdir()
        return fresh


class OutputDirectory:
    """A directory of outputs written whole.

    A new directory appears at :meth:`commit` with all its files at once (it is written as a
    temporary sibling, ``.<name>.<random>.tmp``, renamed to its path); in a directory that is there
    already (a previous run's), the files are written to temporary names in it and renamed over
    theirs together at :meth:`commit`, as :class:`OutputFiles` does. Files of that directory that
    are not written again stay as they were.

    A ``with`` block that ends without committing, by an exception or not, removes what it wrote and
    leaves no temporary file or directory.

    Parameters
    ----------
    path : str or pathlib.Path
        The directory; its parent must exist.

    Raises
    ------
    OSError
        With ``path`` as ``filename``, before anything is written, when its parent is missing or
        takes no new directory, when ``path`` is a directory that takes no new file, or is a file.

    Examples
    --------
    >>> import pathlib
    >>> import tempfile
    >>> from vandrel_book.outputs import OutputDirectory
    >>> folder = pathlib.Path(tempfile.mkdtemp()) / "run"
    >>> with OutputDirectory(folder) as out:
    ...     _ = out.path("summary.json").write_text("{}")
    ...     _ = out.path("positions.csv").write_text("position_id\\nP1\\n")
    ...     print(folder.exists())
    ...     out.commit()
    False
    >>> sorted(path.name for path in folder.iterdir())
    ['positions.csv', 'summary.json']
    """

    def __init__(self, path: str | pathlib.Path) -> None:
        self._path = pathlib.Path(path)
        self._building = _building(self._path)
        self._files = OutputFiles([])

    def path(self, name: str) -> pathlib.Path:
        """Where to write the file ``name`` of the directory now.

        A temporary file, renamed to ``name`` at :meth:`commit`. Its name ends in the suffix of
        ``name``.

        Raises
        ------
        ValueError
            When ``name`` is not a plain file name: empty, ``.``, ``..`` or with a ``/``.
        OSError
            Naming the file, when it cannot be made (``name`` is a directory there, say).
        """
        return self._files.add(self._building / _file_name(name))

    def commit(self) -> None:
        """Rename every file written to its name, then a new directory to its path."""
        self._files.commit()
        if self._building != self._path:
            os.rename(self._building, self._path)
            self._building = self._path

    def discard(self) -> None:
        """Remove the files written since the last commit, and a new directory not yet renamed."""
        self._files.discard()
        if self._building != self._path:
            shutil.rmtree(self._building, ignore_errors=True)

    def __enter__(self) -> OutputDirectory:
        return self

    def __exit__(self, kind: type[BaseException] | None, exc: BaseException | None,
                 traceback: TracebackType | None) -> None:
        self.discard()


@contextlib.contextmanager
def writing(path: str | pathlib.Path | BinaryIO, files: OutputFiles | None = None
            ) -> Iterator[pathlib.Path | BinaryIO]:
    """The file to write ``path`` to, for the length of the block.

    Its temporary file among ``files``, renamed with them, or without ``files`` one of its own,
    renamed over ``path`` when the block ends without an exception and removed when it ends with
    one; a file object opened by the caller, itself."""
    if not isinstance(path, str | os.PathLike):
        yield path
        return
    if files is not None:
        yield files.temporary(path)
        return
    with OutputFiles([path]) as own:
        yield own.temporary(path)
        own.commit()
