#!/usr/bin/env bash
# gtest_main_test.sh - the main of the project's GoogleTest programs (tests/support/
# gtest_main.cpp) never ends a run that tested nothing as passed, and GoogleTest settings
# in the environment do not select its tests:
#   tests/scripts/gtest_main_test.sh [RUNNER...] PROGRAM
# RUNNER: how the program is started (scripts/winrun.sh for a Windows program: Wine passes
# the environment on). One table of runs of PROGRAM, each with its expected exit code and
# whether tests must have passed (GoogleTest's own "[  PASSED  ] N tests" line).
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: gtest_main_test.sh [RUNNER...] PROGRAM" >&2; exit 2; }
run=("$@")
fails=0 rows=0
out="$(mktemp "${TMPDIR:-/tmp}/gtest-main-test.XXXXXX")"
trap 'rm -f "$out"' EXIT
# check NAME EXPECTED-RC PASSED(yes|no) [env VAR=VALUE...] -- [program options...]
check() {
  local name="$1" want_rc="$2" want_passed="$3" envs=() rc passed=no
  shift 3
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  rows=$((rows + 1))
  env "${envs[@]}" "${run[@]}" "$@" >"$out" 2>&1 </dev/null; rc=$?
  grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$out" && passed=yes
  if [ "$rc" = "$want_rc" ] && [ "$passed" = "$want_passed" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: exit code $rc, tests passed: $passed (expected $want_rc, $want_passed)"
    tail -n 5 "$out" | sed 's/^/     /'
    fails=$((fails + 1))
  fi
}
check "a plain run passes" 0 yes --
check "--gtest_filter naming no test fails" 1 no -- --gtest_filter='NoSuchSuite.*'
check "GTEST_FILTER in the environment is not taken" 0 yes GTEST_FILTER='NoSuchSuite.*' --
check "GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX in the environment are not taken" 0 yes \
  GTEST_TOTAL_SHARDS=100000 GTEST_SHARD_INDEX=99999 --
check "TESTBRIDGE_TEST_ONLY in the environment is not taken" 0 yes TESTBRIDGE_TEST_ONLY='NoSuchSuite.*' --
check "GTEST_REPEAT=0 in the environment is not taken" 0 yes GTEST_REPEAT=0 --
check "--gtest_list_tests lists without running: no failure" 0 no -- --gtest_list_tests
[ "$rows" -gt 0 ] || { echo "FAIL: no row ran"; exit 1; }
[ "$fails" = 0 ] && echo "OK: a GoogleTest program that ran no test fails; the environment selects none"
exit $((fails > 0))
