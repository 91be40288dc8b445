#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need (only those missing).
set -euo pipefail
pkgs=(build-essential cmake libx11-dev libx11-xcb-dev libxrender-dev libxfixes-dev libxtst-dev libasound2-dev libpng-dev libsdl2-dev libgtest-dev
      xvfb x11-utils xdotool clang libclang-rt-14-dev
      dpkg-dev file lintian appstream desktop-file-utils netpbm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
as=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ...), or install sudo, then run this again." >&2
    exit 1
  fi
  as=(sudo)
fi
"${as[@]}" apt-get update -qq
"${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
