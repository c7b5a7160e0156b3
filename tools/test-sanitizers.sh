#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them:
#   asan      AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/:
#             the tests of the headless folders (and the application's core)
#             and a replay of every fuzz target's corpus. What CI runs.
#   asan-all  the same configuration, the whole tree and the whole suite
#             (the views too: a click that deletes its own component)
#   tsan      ThreadSanitizer, the engine, sandbox and recording tests, in build-tsan/
# Usage: tools/test-sanitizers.sh [asan] [asan-all] [tsan]   (asan and tsan when none is named)
#
# Both use clang: the fuzz targets need it, and one compiler for both keeps
# one set of runtime behaviours to know. JUCE and the application are
# instrumented too (PONDERA_SANITIZE reaches every target). The test plug-ins
# are loaded from the plain build (build/, which CI has just built; they are
# built there when missing): they stand in for other makers' plug-ins, which
# are never instrumented either, the runtimes still see their allocations and
# locks, and not building them again saves two JUCE builds per sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=${PONDERA_JOBS:-$(nproc 2>/dev/null || echo 2)}
source tools/compiler-cache.sh

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan)

# -O1 keeps the instrumented suite fast enough to run whole; frame pointers
# and line tables keep the reports readable.
configure() {
  local dir=$1 sanitize=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DPONDERA_SANITIZE="$sanitize" -DPONDERA_TEST_PLUGINS_FROM="$plugins_from" \
    "${launcher[@]}" "$@"
}

# Every process a test starts (sandbox workers, the application) inherits the
# runtime and these options. Reports go to files rather than stderr, because
# a worker's stderr may not reach the test's log and a worker that dies of a
# report looks like a crashing plug-in to the host: every file holding a
# report fails the stage. A crash the test plug-in raises on command, and a fault a test
# raises for the crash reporter, stays a plain signal (handle_segv=0 and the
# other handle_ options), as it is for a real faulty plug-in or a real fault
# under the reporter's handlers. Leak checking is off:
# plug-in libraries (Debian's LV2 plug-ins, the test plug-ins) are unloaded
# before exit and leave leaks whose stacks LeakSanitizer can no longer name,
# so no suppression can single them out, and its tracer crashed in a sandbox
# worker; tools/sanitizers/lsan.supp holds what is known for a run with
# ASAN_OPTIONS=detect_leaks=1.
reports_of() { echo "$PWD/$1/sanitizer-reports"; }

# A file there that holds only the runtime's notices about itself (a missing
# symbolizer, say) is listed but fails nothing; tools/sanitizers/real-reports.sh
# says what a report is.
fail_on_reports() {
  local dir reports
  dir=$(reports_of "$1")
  reports=$(bash tools/sanitizers/real-reports.sh "$dir")
  local notices=0
  for f in "$dir"/*; do
    [ -f "$f" ] && ! grep -qxF "$f" <<<"$reports" && notices=$((notices + 1))
  done
  [ "$notices" -eq 0 ] || echo "$notices files in $dir hold only the sanitizer runtime's notices (no report)" >&2
  if [ -n "$reports" ]; then
    echo "Sanitizer reports in $dir:" >&2
    while IFS= read -r f; do
      echo "==== $f" >&2
      cat "$f" >&2
    done <<<"$reports"
    return 1
  fi
}

run_ctest() {
  local dir=$1
  shift
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
}

plugins_from="$PWD/${PONDERA_BUILD_DIR:-build}"
if [ ! -f "$plugins_from/CMakeCache.txt" ]; then
  cmake -S . -B "$plugins_from" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
fi
plain_targets=(pondera_testplugin_VST3 pondera_makerplugin_VST3)
# The ThreadSanitizer build starts the plain build's application as the
# sandbox worker (tests/sandbox/CMakeLists.txt says why).
[[ " ${stages[*]} " == *" tsan "* ]] && plain_targets+=(Pondera)
cmake --build "$plugins_from" --parallel "$jobs" --target "${plain_targets[@]}"

# The ThreadSanitizer stage sized to the machine. With four cores or more it
# runs every engine, sandbox and recording test. With fewer (CI may have two)
# it leaves out the suites that run on one thread only (layouts, ids,
# placement, channel lists, file formats and names: no second thread for the
# sanitizer to watch; the plain run and the asan stage still run them) and
# keeps every test where the audio callback meets the message thread, a
# sandbox worker or the recorder's writer. PONDERA_TSAN_ALL=1 runs them all.
tsan_selection() {
  local cores
  cores=$(nproc 2>/dev/null || echo 2)
  if [ "${PONDERA_TSAN_ALL:-0}" != 1 ] && [ "$cores" -lt 4 ]; then
    echo "-E ^(Buses|ChainLayout|DeviceChannels|EnableChannels|EngineIds|FocusRoles|Layout|PlacementTest|SlotCreation|RecordSources|HostileWav|StereoJoin|TrackNames|TrackFiles)\\."
  fi
}

supp="$PWD/tools/sanitizers"
# The sandbox tests start the application as their worker, so it is built too.
headless_tests=(reading_tests platform_tests recording_tests telemetry_tests engine_tests
  sandbox_tests model_tests desk_tests desk_port_tests desk_host_tests remote_tests app_core_tests)
status=0

for stage in "${stages[@]}"; do
  case "$stage" in
    asan|asan-all)
      dir=build-asan
      fuzz=()
      [ -d fuzz ] && fuzz=(-DPONDERA_FUZZ=ON)
      configure "$dir" "address,undefined" "${fuzz[@]}"
      # The readers of outside input, the engine, the sandbox and the recorder
      # live in the headless folders; the views' tests cost as much again to
      # build under the sanitizers as all of these, more than CI has.
      selection=()
      if [ "$stage" = asan ]; then
        targets=("${headless_tests[@]}")
        [ -d fuzz ] && targets+=(fuzz_all)
        cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
        selection=(-L "^($(IFS='|'; echo "${headless_tests[*]}"))\$")
      else
        cmake --build "$dir" --parallel "$jobs"
      fi
      rm -rf "$(reports_of "$dir")" && mkdir -p "$(reports_of "$dir")"
      export ASAN_OPTIONS="halt_on_error=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=$(reports_of "$dir")/asan"
      export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp:log_path=$(reports_of "$dir")/ubsan"
      run_ctest "$dir" "${selection[@]}" || status=1
      if [ -f tools/fuzz.sh ]; then
        bash tools/fuzz.sh --replay "$dir" || status=1
      fi
      fail_on_reports "$dir" || status=1
      unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
      ;;
    tsan)
      dir=build-tsan
      configure "$dir" "thread" -DPONDERA_WORKER_APP="$plugins_from/app/Pondera"
      cmake --build "$dir" --parallel "$jobs" --target engine_tests sandbox_tests recording_tests
      rm -rf "$(reports_of "$dir")" && mkdir -p "$(reports_of "$dir")"
      export TSAN_OPTIONS="halt_on_error=0:handle_segv=0:second_deadlock_stack=1:history_size=4:suppressions=$supp/tsan.supp:log_path=$(reports_of "$dir")/tsan"
      run_ctest "$dir" -L '^(engine_tests|sandbox_tests|recording_tests)$' $(tsan_selection) || status=1
      fail_on_reports "$dir" || status=1
      unset TSAN_OPTIONS
      ;;
    *)
      echo "Unknown stage: $stage (asan, asan-all or tsan)" >&2
      exit 2
      ;;
  esac
done

exit $status
