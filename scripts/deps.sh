#!/usr/bin/env bash
# Installs the Debian packages Pultaro needs to build, run and test, and any named as arguments,
# if any are missing.
set -euo pipefail
packages=(qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev cmake ninja-build g++
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core socat ccache pkg-config
          qt6-translations-l10n libmosquitto-dev libssl-dev zlib1g-dev mosquitto mosquitto-clients
          ser2net "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
