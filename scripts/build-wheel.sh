#!/usr/bin/env bash
# Builds the wheel, repairs it to a manylinux platform tag with auditwheel (the tag pip needs to
# install it on other Linux machines) and checks it; leaves it in dist/, alone. Needs the venv that
# scripts/setup.sh makes (scripts/wheel.sh and scripts/test-wheel.sh run this).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source .venv/bin/activate

built=build/wheel
rm -rf "$built" dist/vandrel-*.whl
mkdir -p "$built" dist

echo "== Building the wheel into $built (recompiles what changed since the last build)"
SECONDS=0
log="$built/build.log"
# The compiler's progress, one line per step; the end of the log if the build fails.
if ! python -m pip wheel -v --no-build-isolation --no-deps -w "$built" . 2>&1 | tee "$log" \
        | sed -un -f scripts/compile-progress.sed; then
    tail -n 60 "$log"
    exit 1
fi
echo "   built in ${SECONDS} s"

echo "== Repairing it to a manylinux tag (auditwheel)"
auditwheel repair -w dist "$built"/vandrel-*.whl
wheels=(dist/vandrel-*.whl)

echo "== Checking ${wheels[0]}"
python scripts/check_wheel.py "${wheels[0]}"
