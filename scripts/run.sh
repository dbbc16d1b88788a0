#!/usr/bin/env bash
# Installs what is missing, builds Pultaro and starts it (an optional .pulx path is passed on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPULTARO_BUILD_TESTS=OFF -DPULTARO_BUILD_BENCH=OFF
cmake --build "$root/build/release" --target pultaro
exec "$root/build/release/src/pultaro" "$@"
