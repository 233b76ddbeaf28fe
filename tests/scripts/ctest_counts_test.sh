#!/usr/bin/env bash
# ctest_counts_test.sh - scripts/ctest_counts.sh counts a test as passed only when CTest's
# JUnit XML holds it as run and passed, and as skipped only when it ended with its
# SKIP_RETURN_CODE: failed, timed-out, not-run and disabled tests count as failed, a missing or cut XML fails every listed test, a test the XML lacks
# fails, and a run of no test is one failure. Runs small CTest projects of its own (no Wine).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
counts="$REPO_ROOT/scripts/ctest_counts.sh"
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fails=$((fails + 1)); fi; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ctest-counts-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# project NAME TEST-LINES: a CTest project whose tests are the given add_test lines.
project() {
  mkdir -p "$work/$1"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(%s NONE)\nenable_testing()\n%s\n' "$1" "$2" \
    >"$work/$1/CMakeLists.txt"
  cmake -S "$work/$1" -B "$work/$1/build" >/dev/null || echo "FAIL configuring $1"
}
project passing 'add_test(NAME one COMMAND true)
add_test(NAME two COMMAND true)
add_test(NAME three COMMAND true)'
project mixed 'add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME times_out COMMAND sleep 30)
set_tests_properties(times_out PROPERTIES TIMEOUT 1)
add_test(NAME no_program COMMAND /nonexistent/program)
add_test(NAME skipped COMMAND sh -c "exit 77")
set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED ON)'

# run PROJECT XML [ctest options]: a CTest run writing XML.
run() { local p="$1" x="$2"; shift 2; ctest --test-dir "$work/$p/build" --output-junit "$x" "$@" >/dev/null 2>&1; }
# counted PROJECT XML [ctest options]: "PASSED FAILED SKIPPED exit-code" of ctest_counts.sh.
counted() {
  local p="$1" x="$2" out rc; shift 2
  out="$("$counts" "$work/$p/build" "$x" "$@")"; rc=$?
  echo "${out% *} rc=$rc"
}

run passing "$work/all.xml"
run mixed "$work/mixed.xml"
run passing "$work/subset.xml" -R '^one$'
run passing "$work/none.xml" -R nothing_matches
run mixed "$work/skipped.xml" -R '^skipped$'
head -c 300 "$work/all.xml" >"$work/cut.xml"

rows=(
  # name | project | XML | ctest options of the run | expected "PASSED FAILED SKIPPED rc=N"
  "all passed|passing|all.xml||3 0 0 rc=0"
  "failed, timed out, not run, disabled; one skipped|mixed|mixed.xml||1 4 1 rc=1"
  "skipped alone fails nothing|mixed|skipped.xml|-R ^skipped\$|0 0 1 rc=0"
  "no XML: ctest ended before writing it|passing|missing.xml||0 3 0 rc=1"
  "XML cut short|passing|cut.xml||0 3 0 rc=1"
  "a selection, counted with its options|passing|subset.xml|-R ^one\$|1 0 0 rc=0"
  "tests listed but missing from the XML|passing|subset.xml||1 2 0 rc=1"
  "no test selected|passing|none.xml|-R nothing_matches|0 1 0 rc=1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name p x opts expected <<<"$row"
  # shellcheck disable=SC2086 # the options are words
  check "$name" "$(counted "$p" "$work/$x" $opts)" "$expected"
done

[ "$fails" = 0 ] && echo "OK: ctest_counts.sh counts only tests that ran and passed"
exit $((fails > 0))
