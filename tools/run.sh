#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pondera in demo mode (no audio
# device needed). Without a display it runs inside a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh

if [ -n "${DISPLAY:-}" ]; then
  exec build/app/Pondera --demo "$@"
else
  echo "No display: starting Pondera inside a virtual X server."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/app/Pondera --demo "$@"
fi
