# native_env.sh - sourced by test_native.sh and fuzz.sh: where the native sanitizer build
# lives, which fuzz targets there are, and how the build is made.
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_BUILD="${VELMORIN_BUILD_ROOT:-$REPO_ROOT/build}/native"
FUZZ_TARGETS=()
for _src in "$REPO_ROOT"/fuzz/*_fuzz.cpp; do
  _name="$(basename "$_src" .cpp)"
  FUZZ_TARGETS+=("${_name%_fuzz}")
done

# Configures (once) and builds the native project with clang, two jobs unless told.
native_build() {
  if ! command -v clang++ >/dev/null; then
    echo "native build: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
    return 1
  fi
  if [ ! -f "$NATIVE_BUILD/CMakeCache.txt" ]; then
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    cmake -S "$REPO_ROOT/native" -B "$NATIVE_BUILD" "${gen[@]}" \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  fi
  cmake --build "$NATIVE_BUILD" -j "${VELMORIN_JOBS:-2}" >"$NATIVE_BUILD/build.log" 2>&1 || {
    tail -40 "$NATIVE_BUILD/build.log" >&2
    return 1
  }
}
