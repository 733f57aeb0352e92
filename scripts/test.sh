#!/usr/bin/env bash
# Sets up (packages and build) and runs every test. --sanitize builds and runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own (build-asan/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
preset=default
[ "${1:-}" = "--sanitize" ] && preset=sanitize
"$here/scripts/setup.sh" --preset "$preset"
cd "$here"
ctest --preset "$preset" -j "$(nproc)"
