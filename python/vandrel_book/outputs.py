"""Files written whole or not at all.

Each is written to a temporary name in its own directory, renamed over its path once written. A run
that writes several renames them together, once every one is written, so that a failure at any point
leaves none of them behind (nor any temporary file)."""

from __future__ import annotations

import contextlib
import errno
import os
import pathlib
import secrets
from collections.abc import Iterable, Iterator
from types import TracebackType
from typing import BinaryIO


def _reserve(path: pathlib.Path) -> pathlib.Path:
    """A new empty file beside ``path`` (made with the permissions a new file gets), or OSError
    naming ``path`` when none can be made there or ``path`` is a directory."""
    if path.is_dir():
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), str(path))
    temporary = path.with_name(f".{path.name}.{secrets.token_hex(4)}.tmp")
    try:
        temporary.open("xb").close()
    except OSError as exc:
        raise OSError(exc.errno, exc.strerror, str(path)) from exc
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
            for path in map(pathlib.Path, paths):
                self._temporary[path] = _reserve(path)
        except OSError:
            self.discard()
            raise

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
