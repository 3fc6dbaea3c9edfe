"""A run's report as one HTML page that holds everything it shows.

Its style is in the page, its figures are PNG data in their ``img`` tags, no script, nothing
fetched. It opens from a file, offline,
and prints: on screen its text keeps to a readable column, a wide table scrolls in its own box and
a figure shrinks to the column; on paper the boxes open, rows and figures stay whole on a page and
the colours go. A table wider than the paper is cut at its edge there: a page meant for print shows
the columns to read, and leaves the rest to the table's file.

The page is built from parts already computed: :class:`Section` objects of paragraphs,
:class:`Table` and :class:`Figure` objects; every text of theirs is escaped, so it shows as written.

Examples
--------
>>> import pandas as pd
>>> from vandrel_book.html_report import Section, Table, report_page
>>> positions = pd.DataFrame({"position_id": ["P1", "P2"], "dv01_money": [793.988, -1234.5]})
>>> page = report_page("Book risk", "Thu 2024-03-28", [
...     Section("Positions", ["DV01 of each position, money per bp."], [Table("Positions", positions)])])
>>> page.startswith("<!DOCTYPE html>")
True
>>> '<td class="num">-1,234.50</td>' in page
True
"""

from __future__ import annotations

import base64
import dataclasses
import html
import io
from collections.abc import Mapping, Sequence

import matplotlib.figure
import pandas as pd

from ._words import counted

UNIT_FORMATS: dict[str, str] = {"_money": "z,.2f", "_bp": "z,.2f", "_dec": "z,.6f", "_unit": "z,.6f",
                                "_years": "z,.4f", "_years2": "z,.2f"}
"""The number format of a column by the unit its name ends in.

As the risk table names them (see ``TABLE_COLUMNS``): money and basis points to the cent and the
hundredth, decimals and prices per unit to six places; a figure that rounds to zero shows as 0, not
-0."""

_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

_STYLE = """
:root { --ink: #1d2125; --muted: #59626d; --rule: #d3d8de; --shade: #f3f5f7; --link: #1f4e79; }
* { box-sizing: border-box; }
body { max-width: 68rem; margin: 0 auto; padding: 1.5rem 1.5rem 3rem; color: var(--ink); background: #fff;
       font: 15px/1.5 system-ui, sans-serif; }
h1 { font-size: 1.6rem; margin: 0 0 .25rem; }
h2 { font-size: 1.25rem; margin: 2rem 0 .5rem; padding-bottom: .2rem; border-bottom: 1px solid var(--rule); }
nav h2 { font-size: 1rem; border: none; margin: 1rem 0 .25rem; }
nav ol { margin: 0; padding-left: 1.5rem; }
a { color: var(--link); }
p { max-width: 75ch; }
.subtitle, .more, figcaption { color: var(--muted); }
.more, figcaption { font-size: .875rem; }
.table-box { width: fit-content; max-width: 100%; overflow-x: auto; margin: .75rem 0 .25rem; border: 1px solid var(--rule); }
table { border-collapse: collapse; font-size: .875rem; }
caption { text-align: left; font-weight: 600; padding: .4rem .6rem; }
th, td { padding: .25rem .6rem; border-top: 1px solid var(--rule); text-align: left; vertical-align: top; }
th, td { white-space: nowrap; }
th { background: var(--shade); }
.num { text-align: right; font-variant-numeric: tabular-nums; }
figure { margin: 1.25rem 0; }
img { display: block; max-width: 100%; height: auto; }
@page { margin: 15mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; color: #000; }
  nav { display: none; }
  h2, caption { break-after: avoid; }
  .table-box { overflow: visible; border: none; }
  table { font-size: 8pt; }
  td { white-space: normal; }
  th { white-space: normal; overflow-wrap: anywhere; background: none; }
  thead { display: table-header-group; }
  tr, figure { break-inside: avoid; }
  .subtitle, .more, figcaption { color: #333; }
}
"""
# No source but the page itself: what the page holds is shown, nothing is fetched, nothing runs.
_SECURITY_POLICY = "default-src 'none'; img-src data:; style-src 'unsafe-inline'"


@dataclasses.dataclass(frozen=True)
class Table:
    """A table of the page: a DataFrame's columns and rows, under a caption.

    Not its index: ``reset_index()`` shows it.

    Numbers are right-aligned, in the format of ``formats`` for their column (a format
    as :func:`format` takes it), else by the unit their column's name ends in
    (:data:`UNIT_FORMATS`), else integers with thousands separators and other numbers to six
    significant figures; dates as ``YYYY-MM-DD``; missing values as empty cells.

    Parameters
    ----------
    caption : str
        What the table shows.
    frame : pandas.DataFrame
        The rows.
    formats : Mapping[str, str], optional
        Formats by column name, as :func:`format` takes them, e.g. ``{"face_money": ",.0f"}``.
    max_rows : int, optional
        Show the first ``max_rows`` rows only, with a line that says how many more there are
        (and where, with ``file``).
    file : str, optional
        The file that holds the whole table, e.g. ``"positions.parquet"``.
    """

    caption: str
    frame: pd.DataFrame
    formats: Mapping[str, str] = dataclasses.field(default_factory=dict)
    max_rows: int | None = None
    file: str | None = None


@dataclasses.dataclass(frozen=True)
class Figure:
    """A picture of the page, as PNG data (:func:`figure_png` makes it from a matplotlib figure).

    Parameters
    ----------
    caption : str
        What the picture shows, below it.
    png : bytes
        The image, a PNG file's bytes.
    alt : str
        The picture in words, for who cannot see it.

    Raises
    ------
    ValueError
        When ``png`` is not PNG data.
    """

    caption: str
    png: bytes
    alt: str

    def __post_init__(self) -> None:
        if not self.png.startswith(_PNG_SIGNATURE):
            raise ValueError(f"figure {self.caption!r}: the image is not PNG data")


@dataclasses.dataclass(frozen=True)
class Section:
    """A part of the page, listed in its contents.

    A heading, then paragraphs of plain text, tables and figures, in that order."""

    heading: str
    paragraphs: Sequence[str] = ()
    tables: Sequence[Table] = ()
    figures: Sequence[Figure] = ()


def figure_png(figure: matplotlib.figure.Figure, dpi: int = 110) -> bytes:
    """A matplotlib figure as PNG data, at ``dpi`` dots per inch.

    Examples
    --------
    >>> from matplotlib.figure import Figure
    >>> from vandrel_book.html_report import figure_png
    >>> figure_png(Figure(figsize=(2, 1)))[:4]
    b'\\x89PNG'
    """
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png", dpi=dpi)
    return buffer.getvalue()


def report_page(title: str, subtitle: str, sections: Sequence[Section]) -> str:
    """The page: a title, a subtitle (none when empty), the sections' contents, then the sections.

    Parameters
    ----------
    title : str
        The page's title and top heading.
    subtitle : str
        A line under the title, e.g. the market date and where the book was valued.
    sections : Sequence[Section]
        The parts of the page, in order.

    Returns
    -------
    str
        An HTML5 document, to write as UTF-8.
    """
    anchors = [f"section-{number}" for number in range(1, len(sections) + 1)]
    contents = "".join(f'<li><a href="#{anchor}">{_text(section.heading)}</a></li>'
                       for anchor, section in zip(anchors, sections))
    subtitle_line = f'<p class="subtitle">{_text(subtitle)}</p>' if subtitle else ""
    body = "\n".join(_section(anchor, section) for anchor, section in zip(anchors, sections))
    return f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="{_SECURITY_POLICY}">
<title>{_text(title)}</title>
<style>{_STYLE}</style>
</head>
<body>
<header><h1>{_text(title)}</h1>{subtitle_line}</header>
<nav aria-label="Contents"><h2>Contents</h2><ol>{contents}</ol></nav>
<main>
{body}
</main>
</body>
</html>
"""


def _text(text: str) -> str:
    return html.escape(text, quote=True)


def _section(anchor: str, section: Section) -> str:
    parts = [f'<section id="{anchor}"><h2>{_text(section.heading)}</h2>',
             *(f"<p>{_text(paragraph)}</p>" for paragraph in section.paragraphs),
             *map(_table, section.tables), *map(_figure, section.figures), "</section>"]
    return "\n".join(parts)


def _table(table: Table) -> str:
    shown = table.frame if table.max_rows is None else table.frame.head(table.max_rows)
    columns = [shown.iloc[:, position] for position in range(shown.shape[1])]
    kinds = [' class="num"' if _is_number(column) else "" for column in columns]
    header = "".join(f'<th scope="col"{kind}>{_text(str(column.name))}</th>' for column, kind in zip(columns, kinds))
    cells = zip(*(_cells(column, table.formats.get(str(column.name))) for column in columns))
    rows = "\n".join("<tr>" + "".join(f"<td{kind}>{cell}</td>" for kind, cell in zip(kinds, row)) + "</tr>"
                     for row in cells)
    return (f'<div class="table-box" role="region" aria-label="{_text(table.caption)}" tabindex="0"><table>'
            f"<caption>{_text(table.caption)}</caption><thead><tr>{header}</tr></thead>"
            f"<tbody>\n{rows}\n</tbody></table></div>{_rows_left_out(table, len(shown))}")


def _rows_left_out(table: Table, shown: int) -> str:
    """The line under a table cut short: how many rows it has, and where the rest are."""
    left = len(table.frame) - shown
    if left <= 0:
        return ""
    where = f"are in {table.file}" if table.file else "are not shown"
    line = f"The first {counted(shown, 'row')} of {len(table.frame):,}; the other {left:,} {where}."
    return f'<p class="more">{_text(line)}</p>'


def _is_number(column: pd.Series) -> bool:
    return pd.api.types.is_numeric_dtype(column) and not pd.api.types.is_bool_dtype(column)


def _cells(column: pd.Series, number_format: str | None) -> list[str]:
    number_format = _default_format(column) if number_format is None else number_format
    return ["" if pd.api.types.is_scalar(value) and pd.isna(value) else _text(format(value, number_format))
            for value in column]


def _default_format(column: pd.Series) -> str:
    if pd.api.types.is_datetime64_any_dtype(column):
        return "%Y-%m-%d"
    if not _is_number(column):
        return ""
    for suffix, unit_format in UNIT_FORMATS.items():
        if str(column.name).endswith(suffix):
            return unit_format
    return "," if pd.api.types.is_integer_dtype(column) else "z,.6g"


def _figure(figure: Figure) -> str:
    data = base64.b64encode(figure.png).decode("ascii")
    return (f'<figure><img src="data:image/png;base64,{data}" alt="{_text(figure.alt)}">'
            f"<figcaption>{_text(figure.caption)}</figcaption></figure>")
