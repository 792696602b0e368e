#!/usr/bin/env bash
# Builds Orvane (Release) and runs its main job: create an engine and print a
# summary of its registry.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
jobs="$(nproc)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
"$root/build/tools/orvane_registry" --summary
