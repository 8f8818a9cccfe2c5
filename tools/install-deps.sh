#!/usr/bin/env bash
# Installs what building, running and testing VELK needs on Debian 12.
set -euo pipefail
packages=(cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev poppler-utils
          qt6-base-dev qt6-charts-dev qt6-serialport-dev libgl1-mesa-dev xvfb xauth libgsl-dev
          clang libclang-rt-14-dev dpkg-dev file time python3
          openbox x11-utils fonts-noto-mono)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
