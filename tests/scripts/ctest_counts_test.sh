#!/usr/bin/env bash
# ctest_counts_test.sh - scripts/ctest_counts.sh counts a listed test as passed only when the
# XML of its own run holds it as run and passed, and as skipped only when it ended with its
# SKIP_RETURN_CODE and said why. One table: failed, timed-out, not-run and disabled tests;
# a missing or cut XML; an earlier run's XML; an XML of another selection (-LE counted as
# -L, -R one counted as -R two); listed tests the XML lacks; a test that passed but says part
# of it did not run; a skip without its reason; a selection that names no test in this build
# (counts nothing) and one whose XML still holds tests; a build that cannot be listed.
# Runs small CTest projects of its own (no Wine).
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
add_test(NAME skipped COMMAND sh -c "echo SKIPPED: this machine lacks what it needs; exit 77")
set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED ON)'
# Three tests labelled needs32 beside three others, as the x86_64 suite has them.
project labelled 'add_test(NAME one COMMAND true)
add_test(NAME two COMMAND true)
add_test(NAME three COMMAND true)
add_test(NAME setup32 COMMAND true)
add_test(NAME setup64 COMMAND true)
add_test(NAME signing COMMAND true)
set_tests_properties(setup32 setup64 signing PROPERTIES LABELS needs32)'
# Tests that end well but did not do all they are there for.
project untruths 'add_test(NAME partial COMMAND sh -c "echo checks: 12 passed; echo NOT RUN [setup]: needs 32-bit programs; exit 0")
add_test(NAME silent_skip COMMAND sh -c "echo starting; exit 77")
set_tests_properties(silent_skip PROPERTIES SKIP_RETURN_CODE 77)'

# run PROJECT XML [ctest options]: a CTest run writing XML.
run() { local p="$1" x="$2"; shift 2; ctest --test-dir "$work/$p/build" --output-junit "$x" "$@" >/dev/null 2>&1; }
# counted PROJECT XML [ctest options]: "PASSED FAILED SKIPPED exit-code" of ctest_counts.sh.
counted() {
  local p="$1" x="$2" out rc; shift 2
  out="$("$counts" "$work/$p/build" "$x" "$@")"; rc=$?
  echo "${out% *} rc=$rc"
}
# counted_since PROJECT XML: the same, for a run that started when $work/stamp was touched.
counted_since() {
  local out rc
  out="$("$counts" --since "$work/stamp" "$work/$1/build" "$2" 2>/dev/null)"; rc=$?
  echo "${out% *} rc=$rc"
}

run passing "$work/all.xml"
run mixed "$work/mixed.xml"
run passing "$work/subset.xml" -R '^one$'
run passing "$work/none.xml" -R nothing_matches
run mixed "$work/skipped.xml" -R '^skipped$'
run labelled "$work/le.xml" -LE needs32
run labelled "$work/l.xml" -L needs32
run untruths "$work/partial.xml" -R '^partial$'
run untruths "$work/silent.xml" -R '^silent_skip$'
head -c 300 "$work/all.xml" >"$work/cut.xml"
# An XML from before the run: the stamp is touched after it was written.
run passing "$work/stale.xml"
touch -d '-1 minute' "$work/stale.xml" "$work/before-stale"
touch "$work/stamp"
run passing "$work/fresh.xml"

rows=(
  # name | project | XML | ctest options of the run | expected "PASSED FAILED SKIPPED rc=N"
  "all passed|passing|all.xml||3 0 0 rc=0"
  "failed, timed out, not run, disabled; one skipped|mixed|mixed.xml||1 4 1 rc=1"
  "skipped alone fails nothing|mixed|skipped.xml|-R ^skipped\$|0 0 1 rc=0"
  "no XML: ctest ended before writing it|passing|missing.xml||0 3 0 rc=1"
  "XML cut short|passing|cut.xml||0 3 0 rc=1"
  "a selection, counted with its options|passing|subset.xml|-R ^one\$|1 0 0 rc=0"
  "tests listed but missing from the XML|passing|subset.xml||1 2 0 rc=1"
  "an XML of another selection: -R one counted as -R two|passing|subset.xml|-R ^two\$|0 2 0 rc=1"
  "an XML written with -LE needs32 counted with -L needs32|labelled|le.xml|-L needs32|0 6 0 rc=1"
  "the -L needs32 run's own XML|labelled|l.xml|-L needs32|3 0 0 rc=0"
  "an earlier run's XML (written before the stamp)|passing|stale.xml|--since|0 3 0 rc=1"
  "this run's XML (written after the stamp)|passing|fresh.xml|--since|3 0 0 rc=0"
  "passed, but says part of it did not run|untruths|partial.xml|-R ^partial\$|0 1 0 rc=1"
  "skip code without a reason|untruths|silent.xml|-R ^silent_skip\$|0 1 0 rc=1"
  "a selection naming no test of this build counts nothing|passing|none.xml|-R nothing_matches|0 0 0 rc=0"
  "a selection naming no test, with an XML holding tests|passing|all.xml|-R nothing_matches|0 3 0 rc=1"
  "a build whose tests cannot be listed|nowhere|all.xml||0 1 0 rc=1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name p x opts expected <<<"$row"
  if [ "$opts" = --since ]; then
    check "$name" "$(counted_since "$p" "$work/$x")" "$expected"
  else
    # shellcheck disable=SC2086 # the options are words
    check "$name" "$(counted "$p" "$work/$x" $opts)" "$expected"
  fi
done

[ "$fails" = 0 ] && echo "OK: ctest_counts.sh counts only tests that ran and passed"
exit $((fails > 0))
