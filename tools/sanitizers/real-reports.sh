#!/usr/bin/env bash
# Prints, one a line, the files in a sanitizer report folder that hold a real
# report: a race or other ThreadSanitizer warning, an AddressSanitizer or
# LeakSanitizer error, an undefined-behaviour "runtime error", or a runtime
# that died of its own error. A file that holds only the runtime's notices
# about itself (for example "WARNING: invalid path to external symbolizer!"
# when no symbolizer is installed) is no report and is not printed.
# Usage: tools/sanitizers/real-reports.sh <folder>
set -euo pipefail

folder=${1:?usage: real-reports.sh <folder>}
[ -d "$folder" ] || exit 0

# Each runtime starts a report with one of these; its notices never do.
pattern='WARNING: ThreadSanitizer:|ERROR: (AddressSanitizer|LeakSanitizer|ThreadSanitizer|UndefinedBehaviorSanitizer):|FATAL: ThreadSanitizer|: runtime error:'

shopt -s nullglob
for f in "$folder"/*; do
  [ -f "$f" ] || continue
  if grep -qaE "$pattern" "$f"; then
    echo "$f"
  fi
done
