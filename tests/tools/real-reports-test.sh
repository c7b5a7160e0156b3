#!/usr/bin/env bash
# The sanitizer stages fail on real reports only: each case is a report file
# as a runtime writes it and whether it is a report.
set -euo pipefail

script="$(dirname "$0")/../../tools/sanitizers/real-reports.sh"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# name | is a report | contents
cases=(
  "symbolizer-notice|no|==2301==WARNING: invalid path to external symbolizer!"
  "empty|no|"
  "asan-notice|no|==77==WARNING: ASan is ignoring requested __asan_handle_no_return: stack type: default top: 0x7ffd; bottom 0x7f00; size: 0x00fd (1036)"
  "allocation-notice|no|==77==WARNING: AddressSanitizer failed to allocate 0x1000000000 bytes"
  "tsan-race|yes|==================\nWARNING: ThreadSanitizer: data race (pid=4121)\n  Write of size 4 at 0x7b0400000010 by thread T1:"
  "race-after-notice|yes|==9==WARNING: invalid path to external symbolizer!\n==================\nWARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=9)"
  "asan-error|yes|=================================================================\n==123==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010"
  "lsan-error|yes|==123==ERROR: LeakSanitizer: detected memory leaks"
  "ubsan-error|yes|engine/Mixer.cpp:10:5: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'"
  "tsan-fatal|yes|FATAL: ThreadSanitizer: unexpected memory mapping 0x7f0000000000-0x7f0000100000"
)

expected=()
for c in "${cases[@]}"; do
  IFS='|' read -r name report contents <<<"$c"
  printf '%b\n' "$contents" >"$folder/$name.1234"
  [ "$report" = yes ] && expected+=("$folder/$name.1234")
done

actual=$(bash "$script" "$folder" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  echo "reports found:"; echo "$actual"
  echo "reports expected:"; echo "$wanted"
  exit 1
fi

# No folder (a stage that never ran) holds no report.
[ -z "$(bash "$script" "$folder/none")" ]
echo "ok: ${#cases[@]} cases"
