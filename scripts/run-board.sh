#!/usr/bin/env bash
# The main command: builds everything and boots the virtual board with every driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
if [ -x "$root/platform/vboard/run-board" ]; then
  exec "$root/platform/vboard/run-board" --build "$build" "$@"
fi
echo "The driver images are built:"
ls -1 "$build"/efi/*.efi
