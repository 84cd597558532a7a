#!/usr/bin/env bash
# The main command: builds everything and boots the virtual board with every driver (options: run-board --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# With a display the board opens a QEMU window, which needs QEMU's GUI package.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export EXTRA_PACKAGES="qemu-system-gui"
fi
"$root/scripts/build.sh"
exec "$root/platform/vboard/run-board" --build "$build" "$@"
