#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=${PONDERA_JOBS:-$(nproc 2>/dev/null || echo 2)}
build_dir=${PONDERA_BUILD_DIR:-build}

# JUCE is compiled twice (the application's and the test plug-ins'); ccache makes every build after the first on a machine cheap,
# also across checkouts, since paths below the checkout are made relative.
source tools/compiler-cache.sh

# PONDERA_BENCHMARKS=OFF leaves the benchmarks out (CI does: see .ci/run).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DPONDERA_BENCHMARKS="${PONDERA_BENCHMARKS:-ON}" "${launcher[@]}"
cmake --build "$build_dir" --parallel "$jobs"
