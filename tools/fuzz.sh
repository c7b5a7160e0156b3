#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (targets in fuzz/).
#
#   bash tools/fuzz.sh [seconds] [target ...]
#       Configures build-fuzz/ with clang (-DPONDERA_FUZZ=ON), builds the
#       targets and runs each for the given time (default 60 s), starting
#       from fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/,
#       crashes to build-fuzz/findings/<target>/.
#   bash tools/fuzz.sh --replay <builddir> [target ...]
#       Builds nothing: runs each target binary found in <builddir>/fuzz over
#       its seed corpus and reproducers, and exits non-zero when any crashes,
#       leaks, hangs or reports undefined behaviour. For sanitizer CI builds.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(session_xml chain_preset routing_memory consent_json action_body stored_state wav_header settings_file desk_memory
             settings_values http_request osc_message wing_discovery telemetry_queue string_conversion)

# Memory and time per input: a reader that allocates what a length field
# claims, or loops for ever, is a finding, not a slow run.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10)

replay() {
  local build_dir=$1; shift
  local targets=("$@")
  [ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
  local failed=0
  for t in "${targets[@]}"; do
    local bin="$build_dir/fuzz/fuzz_$t"
    if [ ! -x "$bin" ]; then
      echo "fuzz.sh: $bin is missing (configure with -DPONDERA_FUZZ=ON and build fuzz_all)" >&2
      failed=1
      continue
    fi
    mapfile -t files < <(find "fuzz/corpus/$t" -type f 2>/dev/null | sort)
    if [ ${#files[@]} -eq 0 ]; then
      echo "fuzz.sh: no corpus for $t" >&2
      failed=1
      continue
    fi
    echo "== $t: replaying ${#files[@]} inputs"
    # Given files (not folders), libFuzzer runs each input once and stops at the first crash.
    if ! "$bin" "${limits[@]}" "${files[@]}" >"$build_dir/fuzz/replay-$t.log" 2>&1; then
      echo "fuzz.sh: $t FAILED, see $build_dir/fuzz/replay-$t.log" >&2
      tail -n 40 "$build_dir/fuzz/replay-$t.log" >&2
      failed=1
    fi
  done
  return $failed
}

if [ "${1:-}" = "--replay" ]; then
  [ $# -ge 2 ] || { echo "usage: bash tools/fuzz.sh --replay <builddir> [target ...]" >&2; exit 2; }
  build_dir=$2; shift 2
  replay "$build_dir" "$@"
  exit $?
fi

seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1; shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

build_dir=${PONDERA_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${PONDERA_JOBS:-3}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPONDERA_FUZZ=ON -DPONDERA_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

status=0
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  findings="$build_dir/findings/$t"
  mkdir -p "$corpus" "$findings"
  echo "== $t: fuzzing for ${seconds}s"
  if ! "$build_dir/fuzz/fuzz_$t" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$t" >"$build_dir/fuzz-$t.log" 2>&1; then
    echo "fuzz.sh: $t found something: $(ls "$findings" | head -5 | tr '\n' ' ')" >&2
    tail -n 40 "$build_dir/fuzz-$t.log" >&2
    status=1
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added|peak_rss_mb)" "$build_dir/fuzz-$t.log" || true
done
exit $status
