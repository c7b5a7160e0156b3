#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pondera as a user starts it.
# Without a sound card (a container, a build server) it starts in demo mode
# instead, where no audio device is needed. Without a display it runs inside
# a virtual X server. Arguments are passed on (e.g. --demo 16 --outs 8).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh

args=("$@")
if [ ${#args[@]} -eq 0 ] && ! ls /dev/snd/pcm* >/dev/null 2>&1 && [ -z "${JACK_DEFAULT_SERVER:-}" ]; then
  echo "No sound card found: starting Pondera in demo mode."
  args=(--demo)
fi

if [ -n "${DISPLAY:-}" ]; then
  exec build/app/Pondera "${args[@]}"
else
  echo "No display: starting Pondera inside a virtual X server."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/app/Pondera "${args[@]}"
fi
