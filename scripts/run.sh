#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo tables and starts Lorvane
# with the alias BALDUK pointing at them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" lorvane pdxtool
demo="$root/build/demo"
"$root/scripts/make-demo.sh" "$root/build/tools/pdxtool" "$demo"
export LORVANE_ALIASES="$demo/aliases.cfg"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$root/build/app/lorvane" "$@"
fi
exec "$root/build/app/lorvane" "$@"
