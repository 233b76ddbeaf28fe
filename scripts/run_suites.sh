#!/usr/bin/env bash
# run_suites.sh - runs the test suites of the named builds, one after the other, each with
# ctest -j2 in one Wine session (scripts/wine_session.sh), and prints per suite and for all
# a summary that names the architecture. Needs a display (test.sh runs it under xvfb-run).
#   scripts/run_suites.sh [--not-run i686] [i686] [x64] [-- ctest options...]
# --not-run i686 reports that build's tests as not run (a machine that cannot run 32-bit
# programs) instead of running them: they count as skipped, never as passed, and fail the
# run only when VELMORIN_REQUIRE_32BIT=1 (a machine that must test the shipped kit).
# Each suite's CTest run writes its results as JUnit XML into a folder of this run's token
# (build/<arch>/ctest-run-TOKEN/ctest-results.xml, with the suite's log; TOKEN is
# VELMORIN_RUN_TOKEN, else a new one), and its counts are read from there
# (scripts/ctest_counts.sh): a test counts as passed only when the XML holds it as passed,
# and a suite without results counts all its tests as failed; a test that ended with its
# skip code (it needs what this machine lacks) counts as skipped. A suite its selection
# names no test of runs nothing and counts nothing.
# VELMORIN_STOP_AT (seconds since 1970): no test starts after it (ctest --stop-time); a
# suite whose stop time has already passed is not started and its tests count as failed.
# The last line counts them all: "N passed, N failed, N skipped".
# Exit code 0 when no test failed (and, with VELMORIN_REQUIRE_32BIT=1, every suite ran).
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
token="${VELMORIN_RUN_TOKEN:-$("$REPO_ROOT/scripts/ctest_counts.sh" --new-token)}"

# How many tests the selection names in each suite to run ("unknown": the count will say).
declare -A selected
any=0
for b in "${run[@]}"; do
  selected[$b]="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/$b" "${ctest_args[@]}")" || selected[$b]=unknown
  [ "${selected[$b]}" = 0 ] || any=1
done
# A stop time that has come starts no suite (see below): no Wine session either.
if [ -n "${VELMORIN_STOP_AT:-}" ] && ! "$REPO_ROOT/scripts/ctest_counts.sh" --stop-time "$VELMORIN_STOP_AT" >/dev/null; then
  any=0
fi
if [ "$any" = 1 ]; then   # no Wine session for a run of nothing
  "$REPO_ROOT/scripts/winrun.sh" --sweep
  "$REPO_ROOT/scripts/wine_session.sh" start
  trap '"$REPO_ROOT/scripts/wine_session.sh" stop; "$REPO_ROOT/scripts/winrun.sh" --sweep' EXIT
fi

status=0 total_time=0 summary=() all_passed=0 all_failed=0 all_skipped=0
for b in "${not_run[@]}"; do
  count="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/$b" "${ctest_args[@]}")" || count=""
  [ "$count" != 0 ] || continue   # the selection names none of its tests
  echo
  echo "==== $(arch_of "$b") suite ($BUILD_ROOT/$b): NOT RUN"
  echo "$(arch_of "$b") suite: ${count:-all} tests NOT RUN (skipped): this machine cannot run 32-bit programs (see the 32-bit check above)"
  summary+=("$(arch_of "$b") NOT RUN (${count:-all} tests skipped)")
  all_skipped=$((all_skipped + ${count:-0}))
  [ "${VELMORIN_REQUIRE_32BIT:-0}" = 1 ] && status=1
done
for b in "${run[@]}"; do
  arch="$(arch_of "$b")" run_dir="$BUILD_ROOT/$b/ctest-run-$token"
  log="$run_dir/ctest-suite.log" xml="$run_dir/ctest-results.xml"
  echo
  # Results of earlier runs never count: their folders go, and this run's is made afresh.
  rm -rf "$BUILD_ROOT/$b"/ctest-run-* "$BUILD_ROOT/$b/ctest-results.xml"
  mkdir -p "$run_dir"
  # A selection naming none of this suite's tests runs nothing here and counts nothing
  # (the test command fails a selection only when it names no test in any suite).
  if [ "${selected[$b]}" = 0 ]; then
    echo "==== $arch suite ($BUILD_ROOT/$b): the selection names none of its tests"
    summary+=("$arch no test selected")
    continue
  fi
  # No test starts past VELMORIN_STOP_AT. ctest's --stop-time takes a time of day and
  # takes one already past as tomorrow's (it would run unbounded): a stop time that has
  # come runs nothing.
  stop=() words="" rc=0
  if [ -n "${VELMORIN_STOP_AT:-}" ] &&
     ! words="$("$REPO_ROOT/scripts/ctest_counts.sh" --stop-time "$VELMORIN_STOP_AT")"; then
    echo "==== $arch suite ($BUILD_ROOT/$b): NOT STARTED: its stop time ($(date -d "@$VELMORIN_STOP_AT" +%T)) has passed"
    rc=stopped
  else
    [ -z "$words" ] || mapfile -t stop <<<"$words"
    echo "==== $arch suite ($BUILD_ROOT/$b): ctest -j2"
    ctest --test-dir "$BUILD_ROOT/$b" -j2 --output-on-failure --output-junit "$xml" "${stop[@]}" "${ctest_args[@]}" 2>&1 | tee "$log"
    rc="${PIPESTATUS[0]}"
  fi
  read -r passed failed skipped secs < <("$REPO_ROOT/scripts/ctest_counts.sh" --token "$token" "$BUILD_ROOT/$b" "$xml" "${ctest_args[@]}")
  note=""
  if [ ! -s "$xml" ]; then
    note=" (no results: $([ "$rc" = stopped ] && echo "its stop time had passed" || echo "ctest exit code $rc"))"
  elif [ "$rc" != 0 ] && [ "$failed" = 0 ]; then
    note=" (but ctest exit code $rc)"   # ctest failed beyond its tests: the suite fails
  fi
  count=$((passed + failed + skipped))
  echo "$arch suite: $passed of $count tests passed, $failed failed, $skipped skipped, CTest time $secs s$note"
  summary+=("$arch $passed/$count passed, $skipped skipped, in $secs s$note")
  total_time="$(awk -v a="$total_time" -v b="$secs" 'BEGIN { printf "%.1f", a + b }')"
  all_passed=$((all_passed + passed)) all_failed=$((all_failed + failed)) all_skipped=$((all_skipped + skipped))
  [ "$rc" = 0 ] && [ "$failed" = 0 ] || status=1
done
echo
echo "test summary: $(IFS=';'; echo "${summary[*]}" | sed 's/;/; /g'); CTest time together $total_time s"
echo "$all_passed passed, $all_failed failed, $all_skipped skipped"
exit "$status"
