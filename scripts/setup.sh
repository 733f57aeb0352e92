#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (idempotent), then builds.
# Usage: scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
# VTB_WERROR=ON in the environment builds with warnings as errors (as CI does).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev nlohmann-json3-dev
  pxlib-dev libcairo2-dev libfontconfig-dev fontconfig fonts-liberation fonts-dejavu-core
  libwps-dev libwps-tools valgrind
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
build=${1:-"$here/build"}
shift || true
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTB_WERROR="${VTB_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$build"
