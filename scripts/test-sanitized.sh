#!/usr/bin/env bash
# Builds the module and the native tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/sanitize and runs both suites against them; any sanitizer report fails the run.
# Needs the venv that scripts/setup.sh makes (scripts/test.sh runs this last).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source .venv/bin/activate
dir="$ROOT/build/sanitize"

echo "== Building the sanitized module and native tests in build/sanitize"
cmake -S . -B "$dir" -G Ninja -DVANDREL_SANITIZE=ON -DVANDREL_BUILD_TESTS=ON \
    -DPython_EXECUTABLE="$(command -v python)" -Dpybind11_DIR="$(python -m pybind11 --cmakedir)" >/dev/null
cmake --build "$dir"

export UBSAN_OPTIONS=print_stacktrace=1
echo "== Sanitized native tests"
ctest --test-dir "$dir" --output-on-failure

echo "== Sanitized Python tests"
# CPython is not instrumented, so the ASan runtime has to be loaded first; libstdc++ with it, since
# ASan only finds the __cxa_throw it wraps in libraries present at start-up.
LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)"
# CPython leaves much of its memory to the system at exit by design, which would read as leaks.
ASAN_OPTIONS=detect_leaks=0
# Objects and buffers from malloc instead of CPython's own arenas, so ASan sees their bounds.
PYTHONMALLOC=malloc
PYTHONPATH="$dir"
# Tests with per-call time limits stretch them by this factor for the slower instrumented code.
VANDREL_TIME_FACTOR=10
export LD_PRELOAD ASAN_OPTIONS PYTHONMALLOC PYTHONPATH VANDREL_TIME_FACTOR
python -c 'import sys, vandrel, vandrel_book._engine as engine
for module in (vandrel, engine):
    if not module.__file__.startswith(sys.argv[1]):
        sys.exit(f"{module.__name__} was imported from {module.__file__}, not from {sys.argv[1]}")' "$dir/"
# A report ends the process: left to pytest's capture of the stderr descriptor, it would be lost.
# All but the tests that open a page in a browser: Chromium does not start with the ASan runtime
# preloaded (the tests hang), and what they check of a page is made by Python alone.
python -m pytest -q --capture=sys -m "not browser"
