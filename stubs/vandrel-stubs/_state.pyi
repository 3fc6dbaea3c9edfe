"""What every concrete class of the module offers for pickle and copy (not a class at run time)."""

class _Saved:
    def __getstate__(self) -> tuple:  # type: ignore[type-arg]
        """(format version, field, ...); the fields are the object's terms and caches."""
    def __setstate__(self, state: object, /) -> None:
        """Restore into a new object (from __new__); TypeError for a live one, TypeError or ValueError for a
        state of another format or shape."""
    def __reduce__(self) -> tuple:  # type: ignore[type-arg]
        ...
