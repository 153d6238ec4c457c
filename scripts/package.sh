#!/usr/bin/env bash
# Builds the Debian package: its own tree configured with the prefix /usr
# (no tests, no benchmarks), the programs, then CPack (DEB).
#
#   scripts/package.sh [--build-dir DIR]
#
# Prints the path of the .deb on its last line. The compiler launcher (e.g.
# ccache) is taken from CMAKE_CXX_COMPILER_LAUNCHER when set.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR]" >&2; exit 1 ;;
  esac
done

launcher=()
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER"
            -DCMAKE_C_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DQX_WERROR=ON -DQX_TESTS=OFF -DQX_BENCH=OFF "${launcher[@]}" >&2
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$(cd "$build" && pwd)"/*.deb
