#!/usr/bin/env bash
# build.sh - configures and builds the two builds of the same sources, each with its tests,
# hosts and benchmarks and the same flags (Release):
#   build/i686 - the shipped 32-bit kit (build/kit/ is installed from it);
#   build/x64  - the 64-bit filter and dialog of the kit's x64\ folder;
# and, with all or wasm, the batch core as WebAssembly (build/wasm, scripts/build_wasm.sh).
#   scripts/build.sh [i686|x64|wasm|all] [cmake --build options...]
# Any other first word is refused. A build is configured again whenever the options this
# script gives it differ from those it was configured with (kept in its .configure-options).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

usage() { echo "usage: scripts/build.sh [i686|x64|wasm|all] [cmake --build options, e.g. --target NAME]" >&2; exit 2; }
which=all
case "${1:-}" in
  i686|x64|wasm|all) which="$1"; shift ;;
  "") ;;
  -*) ;;                 # options for cmake --build, both builds
  *) echo "build.sh: unknown word '$1'" >&2; usage ;;
esac
jobs="${VELMORIN_JOBS:-2}"

# configure DIR OPTION... - configures DIR with the options unless it already was, with
# exactly these; a build configured with others is configured afresh.
configure() {
  local dir="$1"; shift
  local wanted stamp="$dir/.configure-options"
  wanted="$(printf '%s\n' "$@")"
  if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    return 0
  fi
  local fresh=()
  if [ -f "$dir/CMakeCache.txt" ]; then
    echo "build.sh: options of $dir changed; configuring it afresh"
    fresh=(--fresh)
  fi
  rm -f "$stamp"
  cmake "${fresh[@]}" -S "$REPO_ROOT" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; echo "build.sh: configuring $dir failed" >&2; exit 1; }
  printf '%s\n' "$wanted" >"$stamp"
}

common=(-DCMAKE_BUILD_TYPE=Release -DVELMORIN_TESTS=ON -DVELMORIN_BOOST_INCLUDE="$BUILD_ROOT/boost-include"
  -DVELMORIN_CLI11_INCLUDE="$BUILD_ROOT/cli11-include")
mkdir -p "$BUILD_ROOT"
if [ "$which" = all ] || [ "$which" = i686 ]; then
  configure "$BUILD_ROOT/i686" -DCMAKE_TOOLCHAIN_FILE="$REPO_ROOT/cmake/mingw-i686.cmake" "${common[@]}"
  cmake --build "$BUILD_ROOT/i686" -j "$jobs" "$@"
fi
if [ "$which" = all ] || [ "$which" = x64 ]; then
  configure "$BUILD_ROOT/x64" -DCMAKE_TOOLCHAIN_FILE="$REPO_ROOT/cmake/mingw-x86_64.cmake" "${common[@]}" \
    -DVELMORIN_KIT_BUILD="$BUILD_ROOT/i686"
  cmake --build "$BUILD_ROOT/x64" -j "$jobs" "$@"
fi
if [ "$which" = all ] || [ "$which" = wasm ]; then
  "$REPO_ROOT/scripts/build_wasm.sh"
fi
