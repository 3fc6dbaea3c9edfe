#!/usr/bin/env bash
# The main job: a generated book of 100,000 positions on three desks valued against the shipped market
# snapshot, with its key-rate risk and hedge, every built-in scenario revalued, and everything by desk, on
# a local cluster of two worker processes; prints the summary and writes every table, summary.json, the
# figures and report.html to build/example/run.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

out=build/example
mkdir -p "$out"
python examples/make_book.py --positions 100000 --out "$out/book.parquet"
vandrel-risk --market examples/market/ust_2024-03-28.csv --book "$out/book.parquet" --date 2024-03-28 \
    --workers 2 --key-rates --scenarios all --group-by desk --out-dir "$out/run"
