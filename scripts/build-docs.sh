#!/usr/bin/env bash
# Builds the documentation site into docs/_build/html, every warning an error, then runs every
# example of it, the guide's and the reference's (the doctest builder). Needs the venv that
# scripts/setup.sh makes, with the "docs" extra (scripts/docs.sh and scripts/test.sh run this).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source .venv/bin/activate

# From scratch every time: Sphinx reports the warnings of the pages it reads again only, and the
# plot directive draws a figure again only when its page changed.
rm -rf docs/_build
options=(-W --keep-going -q -d docs/_build/doctrees)
echo "== Building the documentation in docs/_build/html"
SECONDS=0
python -m sphinx -b html "${options[@]}" docs docs/_build/html
echo "   built in ${SECONDS} s"
echo "== Running the documentation's examples (doctest builder)"
SECONDS=0
python -m sphinx -b doctest "${options[@]}" docs docs/_build/doctest
tail -n 4 docs/_build/doctest/output.txt
echo "   ran in ${SECONDS} s"
