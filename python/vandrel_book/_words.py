"""The job's messages in words: counts that agree with their nouns, and prose lines wrapped to a width."""

from __future__ import annotations

import textwrap

WIDTH = 100
"""The columns a line of the job's summary and messages fits in."""


def agreeing(number: int, noun: str, plural: str | None = None) -> str:
    """The noun as a count of ``number`` takes it: ``noun`` for 1, else ``plural`` (by default an s added)."""
    return noun if number == 1 else plural or noun + "s"


def counted(number: int, noun: str, plural: str | None = None) -> str:
    """``"1 position"``, ``"2,000 positions"``, ``"2 worker processes"``: a count and its noun, agreeing
    in number (``plural`` where adding an s will not do)."""
    return f"{number:,} {agreeing(number, noun, plural)}"


def wrapped(text: str, indent: str = "  ", first: str = "") -> list[str]:
    """A line of prose as lines of at most WIDTH columns, those after the first indented; words and
    figures are not broken."""
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=first + indent,
                         break_long_words=False, break_on_hyphens=False)
