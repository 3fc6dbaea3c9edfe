"""Generate the example book: positions on the shipped market snapshot's instruments and on
off-the-run bills and bonds quoted near it, from a fixed seed (the same book every time), each on a
desk and in a portfolio of the desk's (the book's own columns ``desk`` and ``portfolio``).

    python examples/make_book.py --positions 100000 --out build/example/book.parquet
"""

import argparse
import datetime as dt
import pathlib

import numpy as np

from vandrel_book import generate_book

MARKET = pathlib.Path(__file__).resolve().parent / "market" / "ust_2024-03-28.csv"
MARKET_DATE = dt.date(2024, 3, 28)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--positions", type=int, default=100_000)
    parser.add_argument("--pool", type=int, default=2000, help="off-the-run instruments to draw from")
    parser.add_argument("--seed", type=int, default=20240328)
    parser.add_argument("--out", type=pathlib.Path, required=True, help=".parquet or .csv")
    args = parser.parse_args()
    book = generate_book(MARKET, MARKET_DATE, args.positions, seed=args.seed, pool=args.pool)
    # Bills on the money-market desk, bonds shared between the rates and the flow desks.
    random = np.random.default_rng(args.seed)
    # A position on a market instrument has no kind of its own: the market's bills are named "B ...".
    bills = (book["kind"].eq("bill") | book["instrument_id"].str.startswith("B ")).to_numpy()
    book["desk"] = np.where(bills, "money markets", np.where(random.random(len(book)) < 0.6, "rates", "flow"))
    book["portfolio"] = [f"{desk.split()[0]}-{number}" for desk, number in zip(book["desk"],
                                                                               random.integers(1, 4, len(book)))]
    if args.out.suffix == ".csv":
        book.to_csv(args.out, index=False)
    else:
        book.to_parquet(args.out, index=False)
    print(f"Wrote a book of {len(book):,} positions to {args.out}")


if __name__ == "__main__":
    main()
