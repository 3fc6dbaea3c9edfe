#!/usr/bin/env bash
# Builds the manylinux wheel (scripts/build-wheel.sh), installs it with its "book" extra into a new
# venv outside the source tree and runs the Python tests against that installation: a file the wheel
# lacks fails them. Needs the venv that scripts/setup.sh makes (scripts/test.sh runs this).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source .venv/bin/activate

bash scripts/build-wheel.sh
wheel=$(ls "$ROOT"/dist/vandrel-*.whl)

venv=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wheel.XXXXXX")
trap 'rm -rf "$venv"' EXIT
echo "== Installing the wheel with its book extra into a new venv in $venv"
SECONDS=0
python -m venv "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check "$wheel[book,test]"
echo "   installed in ${SECONDS} s"

# From the venv's own folder, so that nothing of the checkout is on the path but the test files.
cd "$venv"
echo "== Every module of the wheel imports from the new venv"
"$venv/bin/python" "$ROOT/scripts/check_wheel.py" --installed "$wheel"
echo "== Python tests against the installed wheel"
# All but the property-based sweep of every method of the module, which runs the same compiled code
# as the run before this one and would only double the time: the wheel holds nothing it looks at.
"$venv/bin/python" -m pytest -q -p no:cacheprovider -c "$ROOT/pyproject.toml" --rootdir "$ROOT" \
    --ignore "$ROOT/tests/python/test_properties.py" "$ROOT/tests/python"
