#!/usr/bin/env bash
# Fills a fuzz corpus from the sample tables: each seed is a u32 length of
# the .DB, the .DB, then its .MB cut to keep the seed within 64 KiB.
# Usage: fuzz/seed.sh TARGET_NAME CORPUS_DIR   (no samples: nothing to do)
set -euo pipefail
name="$1"
corpus="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
samples="${LORVANE_SAMPLES:-$root/../shared/samples}"
[ -d "$samples" ] || samples=/work/shared/samples
[ -d "$samples" ] || exit 0
[ "$name" = table_fuzz ] || exit 0
mkdir -p "$corpus"
find "$samples" -type f -iname '*.db' -print0 | while IFS= read -r -d '' db; do
  python3 - "$db" "$corpus" <<'PY'
import os, struct, sys, glob
db_path, corpus = sys.argv[1], sys.argv[2]
db = open(db_path, 'rb').read()
stem = os.path.splitext(db_path)[0]
mb = b''
for cand in glob.glob(glob.escape(stem) + '.*'):
    if cand.lower().endswith('.mb'):
        mb = open(cand, 'rb').read()
mb = mb[:max(0, 65536 - 4 - len(db))]
out = os.path.join(corpus, 'seed-' + os.path.basename(db_path))
with open(out, 'wb') as f:
    f.write(struct.pack('<I', len(db)) + db + mb)
PY
done
