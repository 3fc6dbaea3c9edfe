"""The guide's figures of the book job: the example market and a small generated book, valued in
this process and drawn by ``vandrel_book.plot_curves`` itself."""

from __future__ import annotations

import datetime as dt
import functools
import io
import pathlib

import matplotlib.image
import matplotlib.pyplot as plt

from vandrel_book import BookResult, generate_book, plot_curves, run_book

MARKET = pathlib.Path(__file__).resolve().parent.parent / "examples" / "market" / "ust_2024-03-28.csv"
MARKET_DATE = dt.date(2024, 3, 28)
POSITIONS = 2000
DPI = 110


@functools.cache
def example_result(key_rates: bool) -> BookResult:
    """The run of a book of POSITIONS generated on the example market; once per build."""
    book = generate_book(MARKET, MARKET_DATE, POSITIONS)
    return run_book(MARKET, book, MARKET_DATE, key_rates=key_rates)


def show(result: BookResult) -> None:
    """Hand the plot_directive the picture plot_curves draws, pixel for pixel: plot_curves draws on
    a figure of its own, which pyplot does not see."""
    drawn = io.BytesIO()
    plot_curves(result, drawn)
    drawn.seek(0)
    image = matplotlib.image.imread(drawn, format="png")
    height, width = image.shape[:2]
    figure = plt.figure(figsize=(width / DPI, height / DPI), dpi=DPI)
    axes = figure.add_axes((0.0, 0.0, 1.0, 1.0))
    axes.imshow(image, interpolation="none")
    axes.set_axis_off()
