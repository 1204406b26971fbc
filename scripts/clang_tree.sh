#!/usr/bin/env bash
# Configures and builds build-fuzz/ with clang, everything in it under
# AddressSanitizer and UndefinedBehaviorSanitizer: the libFuzzer targets and
# the unit tests share the tree, so the engine is compiled once for both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVANE_FUZZ=ON -DLORVANE_TESTS=ON \
  -DLORVANE_GUI=ON -DLORVANE_BENCH=OFF -DLORVANE_WERROR="${LORVANE_WERROR:-OFF}" \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
