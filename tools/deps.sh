#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need (only those missing).
set -euo pipefail
pkgs=(build-essential cmake libx11-dev libxtst-dev libasound2-dev libpng-dev libgtest-dev
      xvfb x11-utils clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
