#!/usr/bin/env bash
# Runs every test: the native unit tests (ctest) and the Python tests (pytest).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cmake -S . -B build/native -G Ninja -DVANDREL_BUILD_PYTHON=OFF -DVANDREL_BUILD_TESTS=ON >/dev/null
cmake --build build/native
ctest --test-dir build/native --output-on-failure

python -m pytest -q
