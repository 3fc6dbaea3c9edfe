#!/usr/bin/env bash
# The main job: a generated book of 100,000 positions valued against the shipped market snapshot, with
# its key-rate risk and hedge, on a local cluster of two worker processes; prints the summary and writes
# the risk table and the plot to build/example.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

out=build/example
mkdir -p "$out"
python examples/make_book.py --positions 100000 --out "$out/book.parquet"
vandrel-risk --market examples/market/ust_2024-03-28.csv --book "$out/book.parquet" --date 2024-03-28 \
    --workers 2 --key-rates --out "$out/risk.parquet" --plot "$out/curves.png"
