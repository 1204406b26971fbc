#!/usr/bin/env bash
# Runs every unit test built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the tree in build-fuzz/): a read past the end
# of a buffer or undefined behaviour fails the test that does it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/clang_tree.sh"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}"
cd "$root/build-fuzz" && ctest --output-on-failure -j"$(nproc)"
