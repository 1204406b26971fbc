#!/usr/bin/env bash
# Fills a fuzz corpus. table_fuzz: from the sample tables, each seed a u32
# length of the .DB, the .DB, then its .MB cut to keep the seed within
# 64 KiB (the protected ones in encrypt/ among them, read with their password
# 123). journal_fuzz: a few journals made here. chain_fuzz: a few chains.
# picture_fuzz: a few small pictures.
# Usage: fuzz/seed.sh TARGET_NAME CORPUS_DIR
# The samples are in $LORVANE_SAMPLES, else ../shared/samples beside the
# checkout. Without them there is nothing to seed, which under CI (CI=true)
# is an error.
set -euo pipefail
name="$1"
corpus="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
samples="${LORVANE_SAMPLES:-$root/../shared/samples}"
if [ "$name" = journal_fuzz ]; then
  # Journals over the fuzz target's files (T.DB 6000 bytes, T.MB 8192,
  # T.PX 2048, T.X02 and T.Y02 1024), each behind a flags byte; and changes
  # the engine journals itself (flag 0x80), with how the files are found.
  mkdir -p "$corpus"
  python3 - "$corpus" <<'PY'
import os, struct, sys
def fnv(b):
    h = 1469598103934665603
    for c in b:
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h
def journal(images, mark=b'LVJ1'):
    j = mark + struct.pack('<I', len(images))
    for name, size, ranges in images:
        j += struct.pack('<H', len(name)) + name + struct.pack('<QI', size, len(ranges))
        for off, data in ranges:
            j += struct.pack('<QI', off, len(data)) + data
    return j + struct.pack('<Q', fnv(j)) + b'END!'
def journal2(images):
    j = b'LVJ2' + struct.pack('<I', len(images))
    for name, size, bound, ranges in images:
        j += struct.pack('<H', len(name)) + name + struct.pack('<QQI', size, bound, len(ranges))
        for off, data in ranges:
            j += struct.pack('<QI', off, len(data)) + data
    return j + struct.pack('<Q', fnv(j)) + b'END!'
# Files by number: 0 T.DB, 1 T.MB, 2 T.PX, 3 T.X02, 4 T.Y02. An op: file,
# kind (0 mod 4: resize), u16 offset or size, u16 length.
def batch(mode, file, pos, count, ops):
    b = bytes([0x80, mode, file]) + struct.pack('<HH', pos, count)
    for f, kind, off, n in ops:
        b += bytes([f, kind]) + struct.pack('<HH', off, n)
    return b
memo_change = [(1, 1, 0, 100), (1, 4, 12288, 0), (1, 3, 8192, 4096), (0, 5, 2048, 30)]
seeds = {
    'mb-header': (0, journal([(b'T.MB', 8192, [(0, b'\0' * 4096)])])),
    'db-and-px': (0, journal([(b'T.DB', 6000, [(0, b'h' * 100), (2048, b'b' * 2048)]),
                              (b'T.PX', 1024, [(0, b'p' * 1024)])])),
    'index-pair': (2, journal([(b'T.X02', 1024, [(512, b'x' * 512)]), (b'T.Y02', 512, [])])),
    'cut-back-px': (2, journal([(b'T.PX', 4096, [(2048, b'q' * 2048)])])),
    'unmarked': (0, b'\0' * 4 + journal([(b'T.MB', 4096, [])])[4:]),
    'foreign-name': (1, journal([(b'../victim.txt', 6, [(0, b'EVIL')])])),
    'lower-case': (1, journal([(b't.mb', 8192, [(0, b'EVIL')])])),
    'bounded': (0, journal2([(b'T.DB', 6000, 8192, [(0, b'h' * 100)]), (b'T.MB', 8192, 8192, [])])),
    'past-bound': (0, journal2([(b'T.MB', 4096, 4096, [(0, b'm' * 4096)])])),
    'linked-index': (4, journal([(b'T.X02', 2, [])])),
    'linked-journal': (8, journal([(b'T.MB', 8192, [(0, b'EVIL')])])),
}
for name, (flags, body) in seeds.items():
    with open(os.path.join(sys.argv[1], 'seed-' + name), 'wb') as f:
        f.write(bytes([flags]) + body)
batches = {
    'as-left': batch(0, 0, 0, 0, memo_change),
    'undone': batch(1, 0, 0, 0, memo_change),
    'cut-during-writes': batch(2, 1, 2, 0x100 + 50, memo_change),
    'grown-since': batch(3, 0, 0, 3 * 100, memo_change),
    'shrunk-since': batch(3, 1, 0, 3 * 100 + 1, memo_change),
    'byte-changed-inside': batch(3, 1, 50, 2, memo_change),
    'byte-changed-outside': batch(3, 1, 5000, 2, memo_change),
    'linked-file': batch(4, 1, 0, 0, memo_change),
    'linked-journal-batch': batch(4, 1, 1, 0, memo_change),
}
for name, body in batches.items():
    with open(os.path.join(sys.argv[1], 'seed-' + name), 'wb') as f:
        f.write(body)
PY
  exit 0
fi
if [ "$name" = chain_fuzz ]; then
  # Packed chains: as they are, with a run moved, with a block header changed,
  # with a block's count a record off the header's (a middle block short, the
  # tail long); each read at both ends, in the middle and inside the moved run.
  mkdir -p "$corpus"
  python3 - "$corpus" <<'PY'
import os, struct, sys
reads = struct.pack('<6H', 0, 6 * 127 + 7, 40 * 127, 3000, 9000, 20)
seeds = {
    'packed': bytes([10, 5, 0]),
    'moved-run': bytes([10, 5, 1, 0, 5, 3, 2]),
    'header-edit': bytes([10, 5, 1, 1, 30, 7, 0]),
    'count-short': bytes([10, 5, 1, 4, 30, 0xFF, 0]),
    'count-long-tail': bytes([10, 5, 1, 4, 74, 1, 0]),
}
for name, body in seeds.items():
    with open(os.path.join(sys.argv[1], 'seed-' + name), 'wb') as f:
        f.write(body + reads)
PY
  exit 0
fi
if [ "$name" = picture_fuzz ]; then
  # A BMP, a GIF and the start of a JPEG, small enough to mutate.
  mkdir -p "$corpus"
  python3 - "$corpus" <<'PY'
import os, struct, sys
w, h = 5, 3
row = (w * 3 + 3) // 4 * 4
bmp = b'BM' + struct.pack('<IHHI', 54 + row * h, 0, 0, 54)
bmp += struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, row * h, 0, 0, 0, 0) + bytes(range(row * h))
gif = (b'GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00'
       b',\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;')
jpeg = b'\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9'
for name, body in {'bmp': bmp, 'gif': gif, 'jpeg': jpeg}.items():
    with open(os.path.join(sys.argv[1], 'seed-' + name), 'wb') as f:
        f.write(body)
PY
  exit 0
fi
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
