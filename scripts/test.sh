#!/usr/bin/env bash
# Installs what is missing, builds Pultaro with its tests and runs every test.
# Extra arguments go to CMake (the sanitizer run uses -DPULTARO_SANITIZE=ON).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PULTARO_BUILD_DIR:-$root/build/test}"
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPULTARO_WERROR=ON "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
