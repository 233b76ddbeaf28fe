#!/usr/bin/env bash
# fuzz.sh - explores: runs every fuzz target (or those named) for SECONDS each (default 600)
# from a random seed, two side by side, under AddressSanitizer and UndefinedBehaviorSanitizer,
# and prints per target the executions, executions per second and coverage (cov: edges, ft:
# features). Then it adds to each target's seeds (fuzz/corpus/<target>/) the inputs of its
# runs that reach code the seeds do not (libFuzzer's -merge=1), so the test command's fixed
# runs start from them: commit them with the code.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seeds and from what earlier runs found
# (build/native/fuzz-work/<target>/). An input that crashes or breaks a promise is kept in
# build/native/fuzz-findings/<target>/ and makes the run fail; replay it with
#   build/native/<target>_fuzz <file>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/native_env.sh"

seconds="${1:-600}"; shift || true
targets=("$@")
jobs="${VELMORIN_FUZZ_JOBS:-2}"

native_build || exit 1
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets)

run_one() { # target seconds
  local t="$1"
  "$REPO_ROOT/scripts/fuzz_target.sh" "$NATIVE_BUILD/${t}_fuzz" "$REPO_ROOT/fuzz/corpus/$t" \
    "$NATIVE_BUILD/fuzz-work/$t" "$NATIVE_BUILD/fuzz-findings/$t" "$NATIVE_BUILD/fuzz-$t.log" \
    -max_total_time="$2" >/dev/null
}
export -f run_one
export NATIVE_BUILD REPO_ROOT

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs side by side"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds"

fuzz_report "$NATIVE_BUILD/fuzz-%s.log" "${targets[@]}"
status=$?

# New seeds: what the runs found that the seeds do not cover yet.
for t in "${targets[@]}"; do
  seeds="$REPO_ROOT/fuzz/corpus/$t"
  before=$(find "$seeds" -type f | wc -l)
  "$NATIVE_BUILD/${t}_fuzz" -merge=1 -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    "$seeds" "$NATIVE_BUILD/fuzz-work/$t" >"$NATIVE_BUILD/fuzz-merge-$t.log" 2>&1 ||
    { echo "fuzz: merging into $seeds failed (see $NATIVE_BUILD/fuzz-merge-$t.log)"; status=1; }
  after=$(find "$seeds" -type f | wc -l)
  [ "$after" = "$before" ] || echo "fuzz: $((after - before)) new seeds in fuzz/corpus/$t"
done
exit "$status"
