#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. GUI tests need a
# display, so the whole run happens inside a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh

jobs=${PONDERA_JOBS:-$(nproc 2>/dev/null || echo 2)}
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "${PONDERA_BUILD_DIR:-build}" --output-on-failure --parallel "$jobs" "$@"
