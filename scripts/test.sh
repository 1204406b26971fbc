#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then fuzzes the reader
# for a short while under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
