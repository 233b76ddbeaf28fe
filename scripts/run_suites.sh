#!/usr/bin/env bash
# run_suites.sh - runs the test suites of the named builds, one after the other, each with
# ctest -j2 in one Wine session (scripts/wine_session.sh), and prints per suite and for all
# a summary that names the architecture. Needs a display (test.sh runs it under xvfb-run).
#   scripts/run_suites.sh [--not-run i686] [i686] [x64] [-- ctest options...]
# --not-run i686 reports that build's tests as not run (a machine that cannot run 32-bit
# programs) instead of running them.
# The last line counts the tests of the suites that ran: "N passed, N failed".
# Exit code 0 only when every named suite ran and passed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

run=() not_run=() ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --not-run) not_run+=("$2"); shift 2 ;;
    i686|x64) run+=("$1"); shift ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "run_suites.sh: unknown word '$1'" >&2; exit 2 ;;
  esac
done
arch_of() { [ "$1" = x64 ] && echo x86_64 || echo i686; }

"$REPO_ROOT/scripts/winrun.sh" --sweep
"$REPO_ROOT/scripts/wine_session.sh" start
trap '"$REPO_ROOT/scripts/wine_session.sh" stop; "$REPO_ROOT/scripts/winrun.sh" --sweep' EXIT

status=0 total_time=0 summary=() all_passed=0 all_failed=0
for b in "${not_run[@]}"; do
  count="$(ctest --test-dir "$BUILD_ROOT/$b" -N "${ctest_args[@]}" 2>/dev/null | sed -n 's/^Total Tests: //p')"
  echo
  echo "==== $(arch_of "$b") suite ($BUILD_ROOT/$b): NOT RUN"
  echo "$(arch_of "$b") suite: ${count:-all} tests not run: this machine cannot run 32-bit programs (see the 32-bit check above)"
  summary+=("$(arch_of "$b") NOT RUN (${count:-all} tests)")
  status=1
done
for b in "${run[@]}"; do
  arch="$(arch_of "$b")" log="$BUILD_ROOT/$b/ctest-suite.log"
  echo
  echo "==== $arch suite ($BUILD_ROOT/$b): ctest -j2"
  ctest --test-dir "$BUILD_ROOT/$b" -j2 --output-on-failure "${ctest_args[@]}" 2>&1 | tee "$log"
  rc="${PIPESTATUS[0]}"
  line="$(sed -n 's/^\([0-9]*\)% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 \3/p' "$log" | tail -1)"
  secs="$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec$/\1/p' "$log" | tail -1)"
  failed="${line% *}" count="${line#* }"
  if [ -z "$line" ] || [ -z "$secs" ]; then
    summary+=("$arch: no result (ctest exit code $rc)")
    status=1
    continue
  fi
  echo "$arch suite: $((count - failed)) of $count tests passed, $failed failed, CTest time $secs s"
  summary+=("$arch $((count - failed))/$count passed in $secs s")
  total_time="$(awk -v a="$total_time" -v b="$secs" 'BEGIN { printf "%.1f", a + b }')"
  all_passed=$((all_passed + count - failed)) all_failed=$((all_failed + failed))
  [ "$rc" = 0 ] && [ "$failed" = 0 ] || status=1
done
echo
echo "test summary: $(IFS=';'; echo "${summary[*]}" | sed 's/;/; /g'); CTest time together $total_time s"
echo "$all_passed passed, $all_failed failed"
exit "$status"
