#!/usr/bin/env bash
# Sets up (packages and build) and runs every test. --sanitize builds and runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
  build="$here/build-asan"
  "$here/scripts/setup.sh" "$build" -DVTB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp":print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build="$here/build"
  "$here/scripts/setup.sh" "$build"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
