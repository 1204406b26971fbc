#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (scripts/clang_tree.sh) and runs
# each for N seconds (default 30), seeded with the sample tables.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/build-fuzz"
"$root/scripts/clang_tree.sh"
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  "$root/fuzz/seed.sh" "$name" "$corpus"
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done
