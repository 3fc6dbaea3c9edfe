"""The report page as a reader's browser shows it: Debian's Chromium, headless, driven by Playwright,
opens a small page from its file. It must render every table and figure, show the markup in a text
as text, fetch nothing but the page and log nothing, keep a wide table in its own scroll box at a
laptop's 1366x768, and print."""

import numpy as np
import pandas as pd
import pytest
from matplotlib.figure import Figure as PlotFigure

from vandrel_book.html_report import Figure, Section, Table, figure_png, report_page

pytestmark = pytest.mark.browser

# Were it markup, the script would run and retitle the page.
MARKUP = '<script>document.title = "ran"</script> & <b>co</b>'


def plot(width_inches):
    figure = PlotFigure(figsize=(width_inches, 3))
    figure.add_subplot().plot([0, 10, 30], [4.6, 4.2, 4.4])
    return figure_png(figure)


@pytest.fixture(scope="module")
def page_file(tmp_path_factory):
    positions = pd.DataFrame({
        "position_id": [f"P{number}" for number in range(12)],
        "maturity_date": pd.to_datetime(["2034-02-15"] * 12),
        "dv01_money": [1_234_567.891, -0.001] + [np.nan] * 10,
        "error": [None, MARKUP] + ["no quote"] * 10,
    })
    # Forty columns of money: far wider than the page.
    key_rates = pd.DataFrame(np.full((3, 40), -12_345_678.9), columns=[f"krd_{years}y_money" for years in range(40)])
    page = report_page(MARKUP, "Thu 2024-03-28", [
        Section(MARKUP, [MARKUP], [Table("Positions", positions, max_rows=10, file="positions.parquet")]),
        Section("Key rates", ["By key rate."], [Table("Key-rate DV01", key_rates)],
                [Figure("Curves", plot(4), "the zero curve"), Figure("Spreads", plot(16), "spreads, wider than the page")]),
    ])
    path = tmp_path_factory.mktemp("report") / "report.html"
    path.write_text(page, encoding="utf-8")
    return path


@pytest.fixture
def opened(open_page, page_file):
    return open_page(page_file)


def texts(page, selector):
    return page.eval_on_selector_all(selector, "elements => elements.map(element => element.textContent)")


def test_the_page_shows_its_tables_figures_and_contents(opened):
    page, _ = opened
    assert page.evaluate("[document.compatMode, document.characterSet, document.documentElement.lang]") == [
        "CSS1Compat", "UTF-8", "en"]
    assert page.locator('meta[name="viewport"]').count() == 1
    assert page.locator("table").count() == 2
    assert texts(page, "table >> nth=0 >> tbody tr >> nth=0 >> td") == ["P0", "2034-02-15", "1,234,567.89", ""]
    assert texts(page, "table >> nth=0 >> tbody tr >> nth=1 >> td")[2:] == ["0.00", MARKUP]
    assert texts(page, ".more") == ["The first 10 rows of 12; the other 2 are in positions.parquet."]
    assert page.eval_on_selector("td.num", "cell => getComputedStyle(cell).textAlign") == "right"
    assert page.eval_on_selector_all("img", "images => images.map(image => image.complete && image.naturalWidth > 0)"
                                     ) == [True, True]
    assert page.eval_on_selector_all("nav a", "links => links.map(link => document.querySelector("
                                     "link.getAttribute('href')).querySelector('h2').textContent)") == [MARKUP, "Key rates"]


def test_markup_in_a_text_shows_as_text(opened):
    page, _ = opened
    assert page.title() == MARKUP
    assert page.locator("script, b").count() == 0
    assert page.get_by_text(MARKUP, exact=True).count() == 5  # title, heading, its contents link, paragraph, cell


def test_a_wide_table_scrolls_in_its_box_and_figures_fit_the_column(opened):
    page, _ = opened
    assert page.evaluate("document.documentElement.scrollWidth <= document.documentElement.clientWidth")
    box = page.locator(".table-box").nth(1)
    assert box.evaluate("box => box.scrollWidth > box.clientWidth")
    column = page.locator("main section").nth(1).bounding_box()["width"]
    wide = page.locator("img").nth(1)
    assert wide.bounding_box()["width"] == pytest.approx(column) and wide.evaluate("image => image.naturalWidth") > column


def test_the_page_prints_and_fetches_and_logs_nothing(opened):
    page, trouble = opened
    page.emulate_media(media="print")
    assert page.locator(".table-box").nth(1).evaluate("box => getComputedStyle(box).overflowX") == "visible"
    assert page.pdf().startswith(b"%PDF")
    assert trouble == []
