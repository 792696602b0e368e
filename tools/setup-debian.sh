#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Orvane, then checks for
# the Node.js the editor page needs (tools/setup-node.sh).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config locales
  libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source juce-modules-source-data
  libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg62-turbo-dev
  libcurl4-gnutls-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev xvfb xauth
  chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/setup-node.sh"
