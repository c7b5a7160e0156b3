#!/usr/bin/env bash
# Installs every Debian package that building, testing and running need.
# Does nothing when they are all present, so it is cheap to call before every build.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git ccache
  clang libclang-rt-14-dev
  juce-modules-source
  libasound2-dev libjack-jackd2-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  fonts-inter
  libqrcodegencpp-dev
  x42-plugins lsp-plugins-lv2
  chromium
  liblo-tools sndfile-programs sox curl wrk python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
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
