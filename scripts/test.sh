#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, checks the Debian
# package built from that tree, runs the tests again built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer, then
# fuzzes the reader for a short while in that same tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
"$root/scripts/package-check.sh"
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
