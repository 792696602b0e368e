#!/usr/bin/env bash
# Builds Orvane (Release): the engine, the VST3 plug-in, the Standalone and
# the offline host. Prints the registry summary, installs Orvane.vst3 into
# ~/.vst3, and renders the demo phrase through the installed plug-in to a WAV
# file, printing its path, length and peak level.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
"$root/tools/setup-ui.sh"
jobs="$(nproc)"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
"$build/tools/orvane_registry" --summary

bundle="$build/plugin/Orvane_artefacts/Release/VST3/Orvane.vst3"
installed="$HOME/.vst3/Orvane.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "installed: $installed"

"$build/tools/orvane_host" "$installed" --phrase --out "$build/orvane-demo.wav"
