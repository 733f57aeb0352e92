#!/usr/bin/env bash
# Sets up and runs the desktop's tests in a real browser: Debian's chromium (and Debian's nodejs
# and npm only where the node and npm commands are missing), playwright-core from the committed
# lock file. No test tool downloads a browser. VTB_SHOTS=docs also refreshes the README's pictures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
missing=()
command -v chromium >/dev/null || missing+=(chromium)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
cd "$here/tests/browser"
npm ci --no-audit --no-fund --loglevel=error
if [ -n "${VTB_SHOTS:-}" ]; then export VTB_SHOTS=$(cd "$here" && realpath "$VTB_SHOTS"); fi
VANTORIX="$here/build/bin/vantorix" node desktop.test.mjs
