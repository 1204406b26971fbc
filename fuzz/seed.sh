#!/usr/bin/env bash
# Fills a fuzz corpus from the sample tables: each seed is a u32 length of
# the .DB, the .DB, then its .MB cut to keep the seed within 64 KiB.
# Usage: fuzz/seed.sh TARGET_NAME CORPUS_DIR
# The samples are in $LORVANE_SAMPLES, else ../shared/samples beside the
# checkout. Without them there is nothing to seed, which under CI (CI=true)
# is an error.
set -euo pipefail
name="$1"
corpus="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
samples="${LORVANE_SAMPLES:-$root/../shared/samples}"
if [ ! -d "$samples" ]; then
  if [ "${CI:-}" = true ] || [ "${CI:-}" = 1 ]; then
    echo "seed.sh: no samples in $samples (set LORVANE_SAMPLES)" >&2
    exit 1
  fi
  exit 0
fi
[ "$name" = table_fuzz ] || exit 0
mkdir -p "$corpus"
# A DOS 3.0 table with a compact header, a layout no sample has.
python3 - "$corpus" <<'PY'
import os, struct, sys
h = bytearray(0x58)
struct.pack_into('<HHBBIHHHH', h, 0, 14, 0, 2, 1, 3, 1, 1, 1, 1)
struct.pack_into('<H', h, 0x21, 2)
h[0x39] = 3
struct.pack_into('<H', h, 0x3A, 1)
h += bytes([0x01, 10, 0x04, 4]) + bytes(4 + 8) + b'areacode.db'.ljust(79, b'\0') + b'Name\0Num\0'
struct.pack_into('<H', h, 2, len(h))
block = bytearray(1024)
struct.pack_into('<HHh', block, 0, 0, 0, 2 * 14)
for i in range(3):
    rec = b'row%d' % i
    block[6 + 14 * i:6 + 14 * i + len(rec)] = rec
    struct.pack_into('>I', block, 6 + 14 * i + 10, 0x80000000 + i)
db = bytes(h) + bytes(block[:600])  # ends inside its only block
with open(os.path.join(sys.argv[1], 'seed-compact30.db'), 'wb') as f:
    f.write(struct.pack('<I', len(db)) + db)
PY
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
