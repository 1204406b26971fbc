#!/usr/bin/env bash
# Builds the package and tries it without installing it: unpacked into a
# temporary root, its programs run from there (version, a dump of a sample
# table, a picture through the module); the desktop entry, the manual pages
# and the MIME type are checked by the tools the desktop uses.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="$("$root/scripts/package.sh" | tail -n 1)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

dpkg-deb -f "$deb" Depends | grep -q libqt6 || fail "no dependencies taken from the binaries"
dpkg-deb -x "$deb" "$tmp/root"
usr="$tmp/root/usr"
unset LD_LIBRARY_PATH
version="$(dpkg-deb -f "$deb" Version)"
[ "$("$usr/bin/pdxtool" --version)" = "pdxtool $version" ] || fail "pdxtool --version is not $version"
[ "$("$usr/bin/lorvane" --version)" = "lorvane $version" ] || fail "lorvane --version is not $version"

samples="${LORVANE_SAMPLES:-$root/../shared/samples}"
table="$samples/paradoxdriver/fields/graphic240.db"
if [ -f "$table" ]; then
  "$usr/bin/pdxtool" dump "$table" > "$tmp/dump" || fail "dump of $table from the package"
  grep -q '"Graph"' "$tmp/dump" || fail "the dump of $table has no records"
  # A copy of the table's files, since set-blob writes; the conversion needs
  # the picture module.
  mkdir "$tmp/copy"
  cp "${table%.db}".* "$tmp/copy/"
  "$usr/bin/pdxtool" make-bmp "$tmp/p.bmp"
  "$usr/bin/pdxtool" set-blob "$tmp/copy/$(basename "$table")" 1 Graph "$tmp/p.bmp" --picture ||
    fail "--picture from the package"
  sqlite="$tmp/export.db"
  "$usr/bin/pdxtool" export "$table" "$sqlite"
elif [ "${CI:-}" = "true" ]; then
  fail "sample $table is missing"
else
  echo "package-check: no samples in $samples, the dump is not tried" >&2
fi

desktop-file-validate "$usr/share/applications/lorvane.desktop"
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | groff -ww -man -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The MIME type as a desktop sees it: the package's rules beside the
# system's, asked through GIO. A Paradox table is one by name and by
# content; an SQLite file named .db stays SQLite.
if [ -f "$table" ]; then
  mime="$tmp/share/mime"
  mkdir -p "$mime/packages"
  cp /usr/share/mime/packages/freedesktop.org.xml "$usr/share/mime/packages/lorvane.xml" "$mime/packages/"
  update-mime-database "$mime" 2>/dev/null
  cp "$table" "$tmp/TABLE.DB"
  cp "$table" "$tmp/table.bin"
  type_of() { XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS="$tmp/share" gio info -a standard::content-type "$1" |
              sed -n 's/.*standard::content-type: //p'; }
  for f in "$tmp/TABLE.DB" "$tmp/table.bin"; do
    [ "$(type_of "$f")" = application/x-paradox-table ] || fail "$(basename "$f") is $(type_of "$f")"
  done
  [ "$(type_of "$sqlite")" = application/vnd.sqlite3 ] || fail "an SQLite .db is $(type_of "$sqlite")"
fi
echo "package-check: $(basename "$deb") unpacks and runs"
