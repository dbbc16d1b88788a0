#!/usr/bin/env bash
# Builds the Debian package of Pultaro: a Release build of the program alone (no tests, no
# benchmarks) with Debian's hardening flags, then CPack. Prints the path of the .deb on standard output; everything else goes
# to standard error.
set -euo pipefail
exec 3>&1 1>&2
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PULTARO_PACKAGE_DIR:-$root/build/package}"
"$root/scripts/deps.sh"
# dpkg-shlibdeps works out the package's dependencies.
if ! dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends dpkg-dev
fi
# Debian's build flags with every hardening feature: _FORTIFY_SOURCE, the stack protector, full
# RELRO with immediate binding, PIE. CMake reads no CPPFLAGS, so they go with the compiler flags,
# as debhelper does it; Debian's -O2 replaces CMake's -O3 of a Release build.
buildflags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
# Only the program is built: cpack's install step must not build every target first.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPULTARO_BUILD_TESTS=OFF \
      -DPULTARO_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
      -DCMAKE_CXX_FLAGS="$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)" \
      -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DCMAKE_EXE_LINKER_FLAGS="$(buildflags LDFLAGS)"
cmake --build "$build" --target pultaro
rm -f "$build"/pultaro_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/pultaro_*.deb >&3
