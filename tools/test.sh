#!/usr/bin/env bash
# Runs the whole test suite, from three builds of the project, each compiled
# once:
# - Release, with the benchmarks: every suite.
# - AddressSanitizer with UndefinedBehaviorSanitizer (Debug): the engine's
#   suites, then the editor, web view and real-editor suites with the
#   plug-in side.
# - ThreadSanitizer: the suites that run threads, engine and plug-in side.
# A build's suites run while the next build compiles at a lower priority, so
# that the processors stay busy through the long tail of a test run. Every
# stage runs even when an earlier one failed; the run fails if any did, and
# says which.
#
# Compiles go through ccache when it is installed (tools/setup-debian.sh
# installs it), so a machine that built the project before, in this folder or
# in another clone, compiles little. The sanitizer builds carry line tables
# for their reports rather than full debug information.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
"$root/tools/setup-ui.sh"
jobs="$(nproc)"
# Many tests spend much of their time waiting (for the page in a web view, a
# helper process, a worker thread): on a machine of few cores at least four
# run at once, so that those waits do not leave the processors idle.
test_jobs=$((jobs < 4 ? 4 : jobs))
logs="$root/build-test-logs"
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS
# The three build folders take about 7 GB beside the compiler cache.
free_kb="$(df -Pk "$root" | awk 'NR == 2 {print $4}')"
if [[ "$free_kb" =~ ^[0-9]+$ ]] && ((free_kb < 10 * 1024 * 1024)); then
  echo "Warning: $((free_kb / 1024 / 1024)) GB free where the builds go; a build may run out of space." >&2
fi

# Labels of the suites that need the plug-in side (the sanitizer build runs
# the engine's suites as everything else). A test program the sanitizer build
# leaves unbuilt is listed by CTest as "<program>_NOT_BUILT", with no label:
# those entries are excluded by name.
plugin_labels='^(patches|processor|state|webview|editor|ui|ui_fixture|real_editor|plugin|mts)$'

note() { printf '== %s (%d s)\n' "$*" $((SECONDS - started)); }

# Each build and test run records its time and processor time in the logs
# folder; the run ends with the table. The report is written from a subshell
# whose standard error is the time file for good: with redirections undone
# around it, a failed run's report once landed in its log instead.
TIMEFORMAT='%R s wall, %U s user, %S s system'
timed() {
  local what="$1"
  shift
  (
    exec 3>&2 2>"$logs/time-$what.txt"
    time "$@" 2>&3
  )
}

# A build folder made by another generator is made again.
configure() {
  local dir="$1"
  shift
  if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$logs/configure-$(basename "$dir").log" ||
    { cat "$logs/configure-$(basename "$dir").log"; return 1; }
}

# A build's output goes to its log; a failed build prints the log's errors and
# end, with the free space where the builds are (three build folders and the
# compiler cache need several gigabytes).
build() {
  local stage="$1" dir="$2"
  shift 2
  local log="$logs/$stage-build.log"
  if timed "$stage-build" nice -n "$build_nice" cmake --build "$dir" -j "$jobs" "$@" >"$log" 2>&1; then
    tail -n 1 "$log"
    return 0
  fi
  grep -E -m 40 '(error|Error|No space left)' "$log" || true
  echo "-- last lines of $log:"
  tail -n 30 "$log"
  df -h "$root" || true
  return 1
}

failed=()

# A fresh build folder knows nothing of how long its tests take, and CTest
# would start them in the order it lists them, leaving the longest for the
# end. It is given the times of the longer ones from tools/test_costs/ (a
# folder that ran before keeps CTest's own record).
seed_test_costs() {
  local dir="$1" stage="$2"
  local data="$dir/Testing/Temporary/CTestCostData.txt"
  [[ -f "$data" ]] && return 0
  mkdir -p "$(dirname "$data")"
  awk '!/^#/ && NF == 2 {print $1, 1, $2} END {print "---"}' "$root/tools/test_costs/$stage.txt" >"$data"
}

# Runs a stage's suites in the background into its log; finish_stage waits
# for it and prints the log.
tests_pid=""
tests_stage=""
start_stage() {
  tests_stage="$1"
  shift
  note "$tests_stage: tests started"
  timed "$tests_stage-tests" "$@" >"$logs/$tests_stage.log" 2>&1 &
  tests_pid=$!
}
finish_stage() {
  [[ -n "$tests_pid" ]] || return 0
  local status=0
  wait "$tests_pid" || status=$?
  cat "$logs/$tests_stage.log"
  if ((status != 0)); then
    failed+=("$tests_stage")
  fi
  note "$tests_stage: tests ended (status $status)"
  tests_pid=""
}

release_suites() {
  ctest --test-dir "$root/build" -j "$test_jobs" --output-on-failure
}

asan_suites() {
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" -j "$test_jobs" -LE "$plugin_labels" -E '_NOT_BUILT$' --output-on-failure || status=1
  # The editor, the web view and the real editor in a window. Reports go to
  # files, so that one from a helper process, whose exit status no test sees,
  # fails the run as well. A full unwind on each allocation lets the leak
  # checker tell what the desktop libraries under the helper keep until exit
  # (suppressed by library) from leaks of our own code.
  local reports="$root/build-asan/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan" \
  LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan_desktop.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
    ctest --test-dir "$root/build-asan" -j "$test_jobs" -L '^(editor|webview|real_editor)$' --output-on-failure || status=1
  # The leak checker stops every thread of a process before it looks; a
  # thread starting or ending at that moment (a busy machine makes it likelier)
  # only gives a notice: that false leaks are possible, or that it could not
  # read the thread's registers (it then takes the thread's whole stack as
  # reachable). A leak would still be reported as a leak, so a file holding
  # nothing but such notices is no report.
  local notice='^==[0-9]+==(Running thread [0-9]+ was not suspended\. False leaks are possible|Unable to get registers from thread [0-9]+)\.$'
  local file
  for file in "$reports"/*; do
    [[ -e "$file" ]] || continue
    if grep -qvE "$notice" "$file"; then
      cat "$file"
      echo "Sanitizer report above (kept in $file)."
      status=1
    else
      echo "Leak checker notices only, no report: $(wc -l <"$file") threads not stopped ($file)."
    fi
  done
  return "$status"
}

# The suites that run threads: the engine's (the arpeggiator's snapshot
# exchange, the effect meter frame read while the audio thread renders, the
# voices rendered on the render workers) and the plug-in side's (the
# processor's tuning hand-off, note and scope rings, shared records, real-time
# run and latency report timer; the state's save and load beside the
# framework's timer thread; the patch folder's worker and poll; the editor's
# pushes and update-check thread; the MTS-ESP client's poll). A few suites
# play fewer blocks or patches there. Every report fails its test program.
tsan_labels='^(arp|engine|threads|processor|state|patches|editor|mts)$'
tsan_suites() {
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir "$root/build-tsan" -j "$test_jobs" -L "$tsan_labels" --output-on-failure
}

# A build that fails ends the run once the suites already running are done.
stop_after_build_failure() {
  note "$1: build failed"
  finish_stage
  echo "The $1 build failed." >&2
  exit 1
}

build_nice=0
note "release: build"
configure "$root/build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
build release "$root/build" || stop_after_build_failure release
seed_test_costs "$root/build" release
start_stage release release_suites

# One sanitizer build serves the engine's suites and the plug-in side's.
build_nice=10
note "asan: build"
configure "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
build asan "$root/build-asan" --target orvane_core_tests test_editor test_webview test_real_editor ||
  stop_after_build_failure asan
finish_stage
seed_test_costs "$root/build-asan" asan
start_stage asan asan_suites

# Of the plug-in side, the test programs only (not the plug-in, its host, the
# web view helper or the benchmarks).
note "tsan: build"
configure "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON -DORVANE_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
build tsan "$root/build-tsan" \
  --target test_arp test_engine test_threads test_processor test_state test_patches test_editor test_mts ||
  stop_after_build_failure tsan
finish_stage
seed_test_costs "$root/build-tsan" tsan
start_stage tsan tsan_suites
finish_stage

note "done"
for stage in release asan tsan; do
  for part in build tests; do
    [[ -f "$logs/time-$stage-$part.txt" ]] && printf '%-8s %-6s %s\n' "$stage" "$part" "$(tail -n 1 "$logs/time-$stage-$part.txt")"
  done
done
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]} (logs in $logs)." >&2
  exit 1
fi
