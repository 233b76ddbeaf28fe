#!/usr/bin/env bash
# fuzz.sh - runs every fuzz target (or those named) for SECONDS each (default 600), two
# side by side, under AddressSanitizer and UndefinedBehaviorSanitizer, and prints per
# target the executions, executions per second and coverage (cov: edges, ft: features).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seeds in fuzz/corpus/<target>/ and from what earlier runs
# found (build/native/fuzz-work/<target>/). An input that crashes or breaks a promise is
# kept in build/native/fuzz-findings/<target>/ and makes the run fail; replay it with
#   build/native/<target>_fuzz <file>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/native_env.sh"

seconds="${1:-600}"; shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${FUZZ_TARGETS[@]}")
jobs="${VELMORIN_FUZZ_JOBS:-2}"

native_build || exit 1

run_one() { # target seconds
  local t="$1" secs="$2"
  local work="$NATIVE_BUILD/fuzz-work/$t" findings="$NATIVE_BUILD/fuzz-findings/$t"
  mkdir -p "$work" "$findings"
  "$NATIVE_BUILD/${t}_fuzz" "$work" "$REPO_ROOT/fuzz/corpus/$t" \
    -max_total_time="$secs" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$NATIVE_BUILD/fuzz-$t.log" 2>&1
  echo $? >"$NATIVE_BUILD/fuzz-$t.rc"
}
export -f run_one
export NATIVE_BUILD REPO_ROOT

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs side by side"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds"

failed=0
printf '%-20s %12s %9s %7s %7s %7s  %s\n' target executions exec/s cov ft corpus result
for t in "${targets[@]}"; do
  log="$NATIVE_BUILD/fuzz-$t.log"
  rc="$(cat "$NATIVE_BUILD/fuzz-$t.rc" 2>/dev/null || echo 1)"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -1)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  if [ "$rc" = 0 ]; then
    result=ok
  else
    result="FINDING (see $log)"
    failed=$((failed + 1))
    grep -m1 -E 'broken promise|ERROR: (Address|Undefined|libFuzzer)|runtime error' "$log" | sed 's/^/    /'
  fi
  printf '%-20s %12s %9s %7s %7s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
