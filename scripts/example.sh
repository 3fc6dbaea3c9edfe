#!/usr/bin/env bash
# Runs the example report.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

python examples/report.py
