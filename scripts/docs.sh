#!/usr/bin/env bash
# The documentation site: sets up what it needs (as the other scripts, safe to repeat), builds the
# HTML into docs/_build/html (warnings are errors) and runs every example of it.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
bash scripts/build-docs.sh
echo "Open docs/_build/html/index.html"
