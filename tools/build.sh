#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=${PONDERA_JOBS:-$(nproc 2>/dev/null || echo 2)}
build_dir=${PONDERA_BUILD_DIR:-build}

# JUCE is compiled three times over (the shared library and the two test
# plug-ins); ccache makes every build after the first on a machine cheap,
# also across checkouts, since paths below the checkout are made relative.
source tools/compiler-cache.sh

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build "$build_dir" --parallel "$jobs"
