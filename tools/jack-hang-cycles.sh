#!/bin/sh
# The long run of the JACK hang test, by hand: 20 cycles (or
# PONDERA_HANG_CYCLES) of kill -9, SIGSTOP for 3-10 s then SIGCONT, and
# SIGSTOP then kill -9, during takes, with Pondera, its JACK server and two
# busy loops on cores 0 and 1. CTest runs three of them with 3 s stops.
#   bash tools/jack-hang-cycles.sh [build folder]
set -eu
build="${1:-build}"
PONDERA_HANG_CYCLES="${PONDERA_HANG_CYCLES:-20}" \
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/app/app_tests" --gtest_filter='JackHang.*'
