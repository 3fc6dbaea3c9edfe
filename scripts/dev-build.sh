#!/usr/bin/env bash
# Incremental developer build of the module and the native tests into build/<name>
# (default build/dev), after scripts/setup.sh has made the venv. Then:
#   ctest --test-dir build/<name>            native tests
#   PYTHONPATH=build/<name> .venv/bin/python -m pytest   Python tests against this build
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source .venv/bin/activate
dir="build/${1:-dev}"
cmake -S . -B "$dir" -G Ninja -DVANDREL_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
    -DPython_EXECUTABLE="$(command -v python)" -Dpybind11_DIR="$(python -m pybind11 --cmakedir)" >/dev/null
cmake --build "$dir"
