#!/usr/bin/env bash
# Builds the Debian package of Lorvane from build/ (cpack; its dependencies
# come from the binaries through dpkg-shlibdeps) into build/package/, and
# prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" lorvane pdxtool manpages >&2
out="$root/build/package"
rm -f "$out"/lorvane_*.deb
(cd "$root/build" && cpack -G DEB -B "$out" >&2)
ls "$out"/lorvane_*.deb
