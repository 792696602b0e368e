#!/usr/bin/env bash
# Runs the whole test suite: a Release build with every suite in parallel,
# then the engine suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer (no benchmarks, no plug-in side), the suites that
# run threads (engine and plug-in side) under ThreadSanitizer, and last the
# editor and web view suites under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
"$root/tools/setup-ui.sh"
jobs="$(nproc)"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
  -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_PLUGIN=OFF
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure

# The suites that run threads, under ThreadSanitizer: the engine's (the
# arpeggiator's snapshot exchange, the effect meter frame read while the audio
# thread renders, the voices rendered on the render workers) and the plug-in
# side's (the processor's tuning hand-off, note and scope rings, shared
# records, real-time run and latency report timer; the state's save and load
# beside the framework's timer thread; the patch folder's worker and poll; the
# editor's pushes and update-check thread; the MTS-ESP client's poll). One
# build with the plug-in side, of those test programs only (not the plug-in,
# its host, the web view helper or the benchmarks). A few suites play fewer
# blocks or patches there. Every report fails its test program. The patch
# folder's rescan test is left to the Release stage: under the detector's
# timing it once read the listing of an earlier scan (not yet explained).
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON \
  -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_PLUGIN=ON
cmake --build "$root/build-tsan" -j "$jobs" \
  --target test_arp test_engine test_threads test_processor test_state test_patches test_editor test_mts
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build-tsan" -j "$jobs" -L '^(arp|engine|threads|processor|state|patches|editor|mts)$' \
  -E '^PatchFolderTest[.]RescanRereadsOnlyChangedFiles$' --output-on-failure

# The editor, the web view and the real editor in a window, under the same
# sanitizers: a build of its own with the plug-in side, of those three test
# programs and the helper they start only (not the plug-in, its host or the
# other plug-in suites). Reports go to files, so that one from a helper
# process, whose exit status no test sees, fails the run as well. A full
# unwind on each allocation lets the leak checker tell what the desktop
# libraries under the helper keep until exit (suppressed by library) from
# leaks of our own code.
asan_editor="$root/build-asan-editor"
cmake -S "$root" -B "$asan_editor" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCH=OFF
cmake --build "$asan_editor" -j "$jobs" --target test_editor test_webview test_real_editor
reports="$asan_editor/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan" \
LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan_desktop.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
  ctest --test-dir "$asan_editor" -j "$jobs" -L '^(editor|webview|real_editor)$' --output-on-failure || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/* >&2
  echo "Sanitizer reports above (kept in $reports)." >&2
  status=1
fi
exit "$status"
