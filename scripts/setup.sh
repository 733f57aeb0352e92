#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (idempotent), then builds.
# Usage: scripts/setup.sh [--preset NAME | BUILD_DIR] [extra cmake arguments...]
# NAME is one of CMakePresets.json's: default (build/), sanitize (build-asan/), release
# (build-release/); without either, the default preset. VTB_WERROR=ON in the environment builds
# with warnings as errors (as CI does).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages=(
  build-essential cmake ninja-build pkg-config
  clang clang-format libclang-rt-14-dev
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
export VTB_WERROR="${VTB_WERROR:-OFF}"
if [ "${1:-}" = "--preset" ] || [ $# -eq 0 ] || [[ "${1:-}" == -* ]]; then
  preset=default
  if [ "${1:-}" = "--preset" ]; then preset=${2:?"--preset needs a name"}; shift 2; fi
  cd "$here"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset"
else
  # A build folder of the caller's choosing (the fuzz build), configured as the default preset.
  build=$1
  shift
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTB_WERROR="$VTB_WERROR" "$@" >/dev/null
  cmake --build "$build"
fi
