#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing (apt-get update first).
#   install-deps.sh [EXTRA-PACKAGE...]   also the packages named (the main command adds QEMU's window support)
set -euo pipefail

packages=(
  clang lld cmake ninja-build libclang-rt-14-dev     # both builds, sanitizers, libFuzzer
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qemu-system-x86 ovmf mtools dosfstools gdisk       # the virtual board
  lzma-dev xz-utils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
