#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
pkgs=(cmake g++ make clang libclang-rt-14-dev qt6-base-dev libgtest-dev libgmock-dev
      libbenchmark-dev libssl-dev libsqlite3-dev liburing-dev libjpeg-dev libgif-dev pkg-config xvfb xauth
      fonts-symbola dpkg-dev desktop-file-utils groff-base libglib2.0-bin shared-mime-info)
# fonts-symbola draws the Control Pictures (U+2400..U+2421) that show the
# NUL and control bytes of binary values; without it they draw blank.
# dpkg-dev and after: scripts/package.sh builds the .deb (dpkg-shlibdeps),
# scripts/package-check.sh checks the desktop entry, the manual pages and the
# MIME type as a desktop reads them.
# scripts/screenshots.sh drives the window and captures the screen.
if [ "${1:-}" = "--screenshots" ]; then pkgs+=(xdotool imagemagick); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
