#!/usr/bin/env bash
# The wheel others can install: sets up what it needs (as the other scripts, safe to repeat), then
# builds the wheel, repairs it to a manylinux tag and checks it, into dist/.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
bash scripts/build-wheel.sh
echo "The wheel: $(ls dist/vandrel-*.whl)"
