#!/usr/bin/env bash
# Installs every Debian package that building, testing and running need.
# Does nothing when they are all present, so it is cheap to call before every build.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git ccache patch
  clang libclang-rt-14-dev
  # The sanitizer runtimes name the code in their reports with this clang's
  # symbolizer (/usr/bin/llvm-symbolizer-14); without it every process they
  # watch writes a notice that it is missing.
  llvm-14
  juce-modules-source
  libasound2-dev libjack-jackd2-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev
  fonts-inter
  libqrcodegencpp-dev
  x42-plugins lsp-plugins-lv2
  chromium nodejs zbar-tools
  liblo-tools sndfile-programs sox curl wrk python3
  jackd2
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

# The browser tests' runner (playwright-core, pinned in its package-lock.json)
# drives the system Chromium; npm fetches it once per checkout.
browser_tests="$(dirname "$0")/../tests/browser"
install_browser_runner() {
  if [ ! -d "$browser_tests/node_modules" ]; then
    if ! command -v npm >/dev/null 2>&1; then
      # Debian ships npm apart from nodejs; other builds of nodejs bundle it.
      [ "$(id -u)" -eq 0 ] && apt-get install -y -q --no-install-recommends npm
    fi
    (cd "$browser_tests" && npm ci --no-audit --no-fund)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_browser_runner
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root to install them." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
install_browser_runner
