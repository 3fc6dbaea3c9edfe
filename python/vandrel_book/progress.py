"""What a run tells on standard error while it works.

Each slow step as it starts and how long it took, and how far the valuation got: a progress bar on
a terminal, elsewhere (a log, a pipe, a notebook) a line now and then with the instruments valued
and the rate."""

from __future__ import annotations

import contextlib
import sys
import time
from collections.abc import Callable, Iterator
from typing import TextIO

from tqdm import tqdm

from ._words import agreeing

LOG_INTERVAL = 10.0
"""Seconds between two lines of the valuation's progress when standard error is not a terminal."""


class Progress:
    """Reports a run's steps and its valuation's progress on a stream, or says nothing.

    Parameters
    ----------
    enabled : bool
        False to say nothing.
    stream : TextIO, optional
        Where to write; by default standard error as it is when a report is made.
    interval : float, default LOG_INTERVAL
        Seconds between two lines of progress on a stream that is not a terminal.
    """

    def __init__(self, enabled: bool, stream: TextIO | None = None, interval: float = LOG_INTERVAL) -> None:
        self._enabled = enabled
        self._stream = stream
        self._interval = interval

    @property
    def stream(self) -> TextIO:
        return sys.stderr if self._stream is None else self._stream

    def _say(self, line: str) -> None:
        if self._enabled:
            print(line, file=self.stream, flush=True)

    @contextlib.contextmanager
    def step(self, doing: str) -> Iterator[None]:
        """``"<doing> ..."`` as the step starts and ``"<doing>: done in <s> s"`` when it has."""
        self._say(f"{doing} ...")
        started = time.perf_counter()
        yield
        self._say(f"{doing}: done in {time.perf_counter() - started:.1f} s")

    @contextlib.contextmanager
    def counting(self, total: int) -> Iterator[Callable[[int], None]]:
        """A function to call with each number of instruments valued, ``total`` in all.

        It moves the bar on a terminal, and elsewhere writes the count and the rate at most every
        ``interval`` seconds and once at the end."""
        if not self._enabled:
            yield lambda count: None
        elif self.stream.isatty():
            with tqdm(total=total, unit="inst", unit_scale=True, desc="valuing", file=self.stream, leave=False) as bar:
                yield bar.update
        else:
            yield from self._logging(total)

    def _logging(self, total: int) -> Iterator[Callable[[int], None]]:
        started = said = time.perf_counter()
        done = 0

        def line() -> str:
            seconds = time.perf_counter() - started
            rate = f", {done / seconds:,.0f} instruments/s" if seconds > 0 else ""
            return (f"valued {done:,} of {total:,} {agreeing(total, 'instrument')} ({done / max(total, 1):.0%}) "
                    f"in {seconds:.1f} s{rate}")

        def advance(count: int) -> None:
            nonlocal done, said
            done += count
            if done < total and time.perf_counter() - said >= self._interval:
                said = time.perf_counter()
                self._say(line())

        yield advance
        self._say(line())
