# native_env.sh - sourced by test_native.sh and fuzz.sh: where the native sanitizer build
# lives, how it is made, which fuzz targets it has and how their runs are reported.
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_BUILD="${VELMORIN_BUILD_ROOT:-$REPO_ROOT/build}/native"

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

# Prints the fuzz targets, one a line, as native/CMakeLists.txt lists them (after
# native_build: the build writes the list).
fuzz_targets() { cat "$NATIVE_BUILD/fuzz_targets.txt"; }

# fuzz_report LOG TARGET... - a table of the targets' runs from their logs, as
# scripts/fuzz_target.sh writes them (LOG: the log's path with %s for the target): the
# executions, executions per second, coverage (cov: edges, ft: features), corpus size and
# the result, with the first line of each finding. Prints "fuzz: N passed, N failed" last;
# returns 0 when every run ended without a finding.
fuzz_report() {
  local pattern="$1" t log rc execs rate last cov ft corp result failed=0
  shift
  printf '%-20s %12s %9s %7s %7s %7s  %s\n' target executions exec/s cov ft corpus result
  for t in "$@"; do
    # shellcheck disable=SC2059 # the pattern is ours
    log="$(printf "$pattern" "$t")"
    rc="$(sed -n 's/^fuzz_target: exit code //p' "$log" 2>/dev/null | tail -1)"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -1)"
    last="$(grep -E '^#[0-9]+[[:space:]]' "$log" 2>/dev/null | tail -1)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    corp="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
    if [ "$rc" = 0 ]; then
      result=ok
    else
      result="FINDING (see $log)"
      [ -n "$rc" ] || result="NO RESULT (see $log)"
      failed=$((failed + 1))
    fi
    printf '%-20s %12s %9s %7s %7s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
    [ "$rc" = 0 ] || grep -m1 -E 'broken promise|ERROR: (Address|Undefined|libFuzzer)|runtime error' "$log" 2>/dev/null | sed 's/^/    /'
  done
  echo "fuzz: $(( $# - failed )) passed, $failed failed"
  [ "$failed" -eq 0 ]
}
