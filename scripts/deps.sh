#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quintrel need.
set -euo pipefail
pkgs=(build-essential cmake pkg-config binutils libgtk2.0-dev libgtest-dev googletest
      xvfb xauth clang libclang-rt-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
