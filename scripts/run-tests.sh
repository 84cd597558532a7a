#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs the host tests, then the end-to-end tests on the
# virtual board.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j 2 -LE e2e
if [ -n "$(ctest -N -L e2e | grep -E '^ *Test +#')" ]; then
  ctest --output-on-failure -L e2e
fi
