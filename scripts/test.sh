#!/usr/bin/env bash
# Runs every test: the native unit tests (ctest), the Python tests (pytest) and the book package's
# docstring examples each on its own, the same tests against the
# manylinux wheel installed outside the source tree (scripts/test-wheel.sh), the documentation's
# build (warnings are errors) and its examples, then ctest and pytest again built with
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-sanitized.sh).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

echo "== Building the native tests in build/native"
cmake -S . -B build/native -G Ninja -DVANDREL_BUILD_PYTHON=OFF -DVANDREL_BUILD_TESTS=ON >/dev/null
cmake --build build/native
echo "== Native tests"
ctest --test-dir build/native --output-on-failure

echo "== Python tests"
python -m pytest -q
echo "== The book package's examples, each docstring's on its own, as a reader copies it"
(cd /tmp && python -m pytest -q -p no:cacheprovider --doctest-modules --pyargs vandrel_book \
    -o doctest_optionflags="ELLIPSIS IGNORE_EXCEPTION_DETAIL")

bash scripts/test-wheel.sh

bash scripts/build-docs.sh

bash scripts/test-sanitized.sh
