#!/usr/bin/env bash
# Builds what a player uses (Release): the engine, the VST3 plug-in, the
# Standalone program with its web view helper, the offline host and the
# registry tool. Prints the registry summary, installs Orvane.vst3 into
# ~/.vst3, and renders the demo phrase through the installed plug-in to a WAV
# file, printing its path, length and peak level.
#
# The test suites and benchmarks are left to the test command (tools/test.sh),
# which builds everything in the same folder with the same generator (Ninja)
# and compiler cache (ccache), so neither command compiles again what the
# other has compiled.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
"$root/tools/setup-ui.sh"
jobs="$(nproc)"
build="$root/build"
# A folder another generator made is made again (as the test command does).
if [[ -f "$build/CMakeCache.txt" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target Orvane_VST3 Orvane_Standalone orvane_host orvane_registry
"$build/tools/orvane_registry" --summary

bundle="$build/plugin/Orvane_artefacts/Release/VST3/Orvane.vst3"
installed="$HOME/.vst3/Orvane.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "installed: $installed"

"$build/tools/orvane_host" "$installed" --phrase --out "$build/orvane-demo.wav"
