#!/usr/bin/env bash
# ctest_counts_test.sh - the count of the test command (scripts/ctest_counts.sh) and its
# selections, on small CTest projects of its own (no Wine). A listed test counts as passed
# only when the XML of this run holds it as run and passed, and as skipped only when CTest
# holds it as skipped by its SKIP_RETURN_CODE or SKIP_REGULAR_EXPRESSION; the text of a
# test's output is never read. The table:
#   the count: failed, timed-out, not-run and disabled tests; a missing or cut XML; an XML
#   of another selection (-LE counted as -L, -R one counted as -R two); listed tests the XML
#   lacks; an XML of a run that ran no test; long output before a skip (CTest keeps only the
#   first kilobyte of a passed test's output, 300 KB of others'); a skip by its regular
#   expression; a test that printed that it did not run but ended well (the exit code
#   says); a skip of a needs32 test under VELMORIN_REQUIRE_32BIT=1; two tests of one name;
#   an earlier run's XML, one copied from another run or another token's folder, dated now;
#   a machine that wrote no results; a selection that names no test in this build (counts
#   nothing) and one whose XML still holds tests; a build that cannot be listed;
#   the configuration: two tests of one name are refused;
#   the selections: the needs32 split with the user's -LE, -E, -L (each test runs once,
#   here or in the machine, and the user's exclusion holds);
#   zero tests run: node's test runner over no test, or a pattern that matches none;
#   the stop time: one already past starts no test (run_suites.sh), one ahead does.
# VELMORIN_OLD_SCRIPTS=DIR runs the same table against earlier scripts copied to DIR
# (ctest_counts.sh, VelmorinTesting.cmake), called as the test command called them then:
# this run's XML by its time (--since STAMP), the needs32 split by a second -LE, node --test
# alone, the stop time handed to ctest as it came. It shows which rows those scripts fail.
set -uo pipefail
# Run inside the test command, this script inherits what that run exports (its budget,
# token and stop time, CI's demand for 32-bit runs): each case sets its own.
unset VELMORIN_TEST_DEADLINE VELMORIN_TEST_BUDGET VELMORIN_RUN_TOKEN VELMORIN_STOP_AT \
  VELMORIN_REQUIRE_32BIT VELMORIN_VM32
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
old="${VELMORIN_OLD_SCRIPTS:-}"
counts="$REPO_ROOT/scripts/ctest_counts.sh" testing="$REPO_ROOT/cmake/VelmorinTesting.cmake"
[ -z "$old" ] || counts="$old/ctest_counts.sh" testing="$old/VelmorinTesting.cmake"
fails=0 rows=0
check() {
  rows=$((rows + 1))
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fails=$((fails + 1)); fi
}

work="$(mktemp -d "${TMPDIR:-/tmp}/ctest-counts-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
new_token() { tr -d '-' </proc/sys/kernel/random/uuid; }

# project NAME TEST-LINES [SUBFOLDER-TEST-LINES]: a CTest project whose tests are the given
# add_test lines (and those of a subfolder, when given).
project() {
  mkdir -p "$work/$1"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(%s NONE)\nenable_testing()\n%s\n' "$1" "$2" \
    >"$work/$1/CMakeLists.txt"
  if [ -n "${3:-}" ]; then
    mkdir -p "$work/$1/sub"
    printf '%s\n' "$3" >"$work/$1/sub/CMakeLists.txt"
    echo 'add_subdirectory(sub)' >>"$work/$1/CMakeLists.txt"
  fi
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
# Tests labelled needs32 beside others, as the x86_64 suite has them; X: a label of the user's.
project labelled 'add_test(NAME one COMMAND true)
add_test(NAME two COMMAND true)
add_test(NAME three COMMAND true)
add_test(NAME setup32 COMMAND true)
add_test(NAME setup64 COMMAND true)
add_test(NAME signing COMMAND sh -c "echo cannot run 32-bit programs; exit 77")
set_tests_properties(setup32 PROPERTIES LABELS needs32)
set_tests_properties(setup64 PROPERTIES LABELS "needs32;X")
set_tests_properties(signing PROPERTIES LABELS needs32 SKIP_RETURN_CODE 77)
set_tests_properties(two PROPERTIES LABELS X)'
# What a test says in its output is not what it did: the exit code tells.
project output 'add_test(NAME long_skip COMMAND sh -c "yes xxxxxxxxxxxxxxx | head -c 400000; echo; echo SKIPPED: needs 32-bit programs; exit 77")
set_tests_properties(long_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME regex_skip COMMAND sh -c "echo checks: 3 passed; echo VELMORIN-SKIP: no display")
set_tests_properties(regex_skip PROPERTIES SKIP_REGULAR_EXPRESSION "VELMORIN-SKIP:")
add_test(NAME says_not_run COMMAND sh -c "yes xxxxxxxxxxxxxxx | head -c 2000; echo; echo NOT RUN [setup]: no 32-bit programs; exit 0")
add_test(NAME bare_skip COMMAND sh -c "echo starting; exit 77")
set_tests_properties(bare_skip PROPERTIES SKIP_RETURN_CODE 77)'
# Two tests of one name, in two folders (CMake accepts it): one passes, one fails.
project twice 'add_test(NAME same COMMAND true)' 'add_test(NAME same COMMAND false)'

# This run: its token, its XML folder, and (for the earlier scripts) the time it began.
token="$(new_token)" earlier="$(new_token)"
here="$work/ctest-run-$token"
mkdir -p "$here" "$work/ctest-run-$earlier" "$work/copied" "$work/vm/results/i686"
# run PROJECT XML [ctest options]: a CTest run writing XML.
run() { local p="$1" x="$2"; shift 2; ctest --test-dir "$work/$p/build" --output-junit "$x" "$@" >/dev/null 2>&1; }
# An earlier run's XML, then the stamp of this run, then the copies of that XML dated now: in
# another folder, in the machine's results as tar -m unpacks them.
run passing "$work/ctest-run-$earlier/ctest-results.xml"
touch -d '-1 minute' "$work/ctest-run-$earlier/ctest-results.xml"
touch "$work/stamp"
cp "$work/ctest-run-$earlier/ctest-results.xml" "$work/copied/ctest-results.xml"
cp "$work/ctest-run-$earlier/ctest-results.xml" "$work/vm/results/i686/ctest-results.xml"
run passing "$work/ctest-run-$earlier/later.xml"   # written now, in the other token's folder

run passing "$here/all.xml"
run mixed "$here/mixed.xml"
run passing "$here/subset.xml" -R '^one$'
run passing "$here/none.xml" -R nothing_matches
run mixed "$here/skipped.xml" -R '^skipped$'
run labelled "$here/le.xml" -LE needs32
run labelled "$here/l.xml" -L needs32
for t in long_skip regex_skip says_not_run bare_skip; do run output "$here/$t.xml" -R "^$t\$"; done
run twice "$here/twice.xml"
head -c 300 "$here/all.xml" >"$here/cut.xml"

# counted PROJECT XML [ctest options]: "PASSED FAILED SKIPPED rc=N" of the count of this run.
counted() {
  local p="$1" x="$2" out rc; shift 2
  if [ -n "$old" ]; then
    out="$("$counts" --since "$work/stamp" "$work/$p/build" "$x" "$@" 2>/dev/null)"; rc=$?
  else
    out="$("$counts" --token "$token" "$work/$p/build" "$x" "$@" 2>/dev/null)"; rc=$?
  fi
  echo "${out% *} rc=$rc"
}

rows_count=(
  # name | project | XML (in this run's folder unless a path) | ctest options of the run | expected
  "all passed|passing|all.xml||3 0 0 rc=0"
  "failed, timed out, not run, disabled; one skipped|mixed|mixed.xml||1 4 1 rc=1"
  "skipped alone fails nothing|mixed|skipped.xml|-R ^skipped\$|0 0 1 rc=0"
  "no XML: ctest ended before writing it|passing|missing.xml||0 3 0 rc=1"
  "XML cut short|passing|cut.xml||0 3 0 rc=1"
  "a selection, counted with its options|passing|subset.xml|-R ^one\$|1 0 0 rc=0"
  "tests listed but missing from the XML|passing|subset.xml||1 2 0 rc=1"
  "an XML of a run that ran no test|passing|none.xml||0 3 0 rc=1"
  "an XML of another selection: -R one counted as -R two|passing|subset.xml|-R ^two\$|0 2 0 rc=1"
  "an XML written with -LE needs32 counted with -L needs32|labelled|le.xml|-L needs32|0 6 0 rc=1"
  "the -L needs32 run's own XML|labelled|l.xml|-L needs32|2 0 1 rc=0"
  "400 KB of output, then a skip by its exit code|output|long_skip.xml|-R ^long_skip\$|0 0 1 rc=0"
  "a skip by its regular expression|output|regex_skip.xml|-R ^regex_skip\$|0 0 1 rc=0"
  "a skip code with no reason printed is a skip all the same|output|bare_skip.xml|-R ^bare_skip\$|0 0 1 rc=0"
  "exit code 0 is a pass, whatever the output says past its first kilobyte|output|says_not_run.xml|-R ^says_not_run\$|1 0 0 rc=0"
  "two tests of one name, one failed|twice|twice.xml||1 1 0 rc=1"
  "an earlier run's XML in its own token's folder|passing|$work/ctest-run-$earlier/ctest-results.xml||0 3 0 rc=1"
  "another token's XML, written now|passing|$work/ctest-run-$earlier/later.xml||0 3 0 rc=1"
  "an earlier run's XML copied, dated now|passing|$work/copied/ctest-results.xml||0 3 0 rc=1"
  "the machine's results of an earlier run, unpacked dated now (tar -m)|passing|$work/vm/results/i686/ctest-results.xml||0 3 0 rc=1"
  "a machine that wrote no results|passing|$work/vm/results/i686/ctest-run-$token/ctest-results.xml||0 3 0 rc=1"
  "a selection naming no test of this build counts nothing|passing|none.xml|-R nothing_matches|0 0 0 rc=0"
  "a selection naming no test, with an XML holding tests|passing|all.xml|-R nothing_matches|0 3 0 rc=1"
  "a build whose tests cannot be listed|nowhere|all.xml||0 1 0 rc=1"
)
for row in "${rows_count[@]}"; do
  IFS='|' read -r name p x opts expected <<<"$row"
  [ "${x#/}" != "$x" ] || x="$here/$x"
  # shellcheck disable=SC2086 # the options are words
  check "count: $name" "$(counted "$p" "$x" $opts)" "$expected"
done
# The machine must run the needs32 tests: a skip of one fails there; other skips stay skips.
check "count: VELMORIN_REQUIRE_32BIT=1: a needs32 test that skipped fails" \
  "$(VELMORIN_REQUIRE_32BIT=1 counted labelled "$here/l.xml" -L needs32)" "2 1 0 rc=1"
check "count: VELMORIN_REQUIRE_32BIT=1: a skip of a test not labelled needs32 stays a skip" \
  "$(VELMORIN_REQUIRE_32BIT=1 counted mixed "$here/skipped.xml" -R '^skipped$')" "0 0 1 rc=0"

# ---- the configuration: two tests of one name are refused ---------------------------------
mkdir -p "$work/refused/sub"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(refused NONE)\ninclude(%s)\nenable_testing()\nadd_test(NAME same COMMAND true)\nadd_test(NAME other COMMAND true)\nadd_subdirectory(sub)\nif(COMMAND velmorin_refuse_duplicate_tests)\n  velmorin_refuse_duplicate_tests()\nendif()\n' \
  "$testing" >"$work/refused/CMakeLists.txt"
echo 'add_test(NAME same COMMAND false)' >"$work/refused/sub/CMakeLists.txt"
cmake -S "$work/refused" -B "$work/refused/build" >"$work/refused.log" 2>&1; rc=$?
check "configure: two tests of one name in two folders are refused, naming the test" \
  "rc=$([ "$rc" = 0 ] && echo 0 || echo 1) $(grep -c 'two tests of one name' "$work/refused.log") $(grep -c '  same (in ' "$work/refused.log")" "rc=1 1 1"
sed -i '/NAME same COMMAND false/d' "$work/refused/sub/CMakeLists.txt"
cmake -S "$work/refused" -B "$work/refused/build" >"$work/refused.log" 2>&1; rc=$?
check "configure: tests of different names are not refused" "rc=$rc" "rc=0"

# ---- the selections: the needs32 split ----------------------------------------------------
# here OPTIONS: the tests the x86_64 suite runs on this machine when the needs32 tests go to
# the virtual machine; machine OPTIONS: those the machine runs of that suite.
here_names() {
  local args=()
  if [ -n "$old" ]; then
    args=("$@" -LE needs32)
  else
    mapfile -t args < <("$counts" --without-label needs32 "$work/labelled/build" "$@")
  fi
  ctest --test-dir "$work/labelled/build" -N "${args[@]}" | sed -n 's/^ *Test *#[0-9]*: //p' | sort | xargs
}
machine_names() {
  ctest --test-dir "$work/labelled/build" -N "$@" -L needs32 | sed -n 's/^ *Test *#[0-9]*: //p' | sort | xargs
}
split() { echo "here: $(here_names "$@"); machine: $(machine_names "$@")"; }
check "selection: none" "$(split)" "here: one three two; machine: setup32 setup64 signing"
check "selection: the user's -LE X holds in both, no test twice" "$(split -LE X)" "here: one three; machine: setup32 signing"
check "selection: the user's -E joins the split's" "$(split -E '^(one|setup32)$')" "here: three two; machine: setup64 signing"
check "selection: the user's -L X" "$(split -L X)" "here: two; machine: setup64"
check "selection: the user's -R" "$(split -R 'o|s')" "here: one two; machine: setup32 setup64 signing"

# ---- zero tests run: node's test runner -----------------------------------------------------
node_run() {
  if [ -n "$old" ]; then
    node "$@" >/dev/null 2>&1
  else
    bash "$REPO_ROOT/tests/support/node_tests.sh" node "$@" >/dev/null 2>&1
  fi
  echo "rc=$?"
}
mkdir -p "$work/node/empty" "$work/node/some"
printf "const test = require('node:test');\ntest('adds', () => { if (1 + 1 !== 2) throw new Error('sum'); });\n" \
  >"$work/node/some/one.test.js"
printf "const test = require('node:test');\ntest('fails', () => { throw new Error('on purpose'); });\n" \
  >"$work/node/failing.test.js"
check "zero run: node --test over a folder without tests fails" "$(node_run --test "$work/node/empty/")" "rc=1"
check "zero run: node --test with a name pattern matching no test fails" \
  "$(node_run --test --test-name-pattern=no_such_test "$work/node/some/")" "rc=1"
check "zero run: node --test with a passing test passes" "$(node_run --test "$work/node/some/")" "rc=0"
check "zero run: node --test with a failing test fails" "$(node_run --test "$work/node/failing.test.js")" "rc=1"

# ---- the stop time ----------------------------------------------------------------------------
# A suite run as the test command runs it (run_suites.sh, its build in a build root of its
# own); its one test leaves a mark when it runs. "ran: yes|no rc=N".
mkdir -p "$work/broot"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(stop NONE)\nenable_testing()\nadd_test(NAME marks COMMAND touch %s/marked)\n' \
  "$work" >"$work/broot/CMakeLists.txt"
cmake -S "$work/broot" -B "$work/broot/x64" >/dev/null || echo "FAIL configuring the stop project"
stopped_run() {
  local at=$(( $(date +%s) + $1 )) rc
  rm -f "$work/marked"
  if [ -n "$old" ]; then
    # then: the stop time handed to ctest as a time of day, as it came
    ctest --test-dir "$work/broot/x64" --stop-time "$(date -d "@$at" +%H:%M:%S)" >/dev/null 2>&1; rc=$?
  else
    # (the caller's Wine prefix: a session already there is used and left alone)
    VELMORIN_BUILD_ROOT="$work/broot" VELMORIN_WINEPREFIX="$WINEPREFIX" VELMORIN_RUN_TOKEN="$token" VELMORIN_STOP_AT="$at" \
      timeout 120 "$REPO_ROOT/scripts/run_suites.sh" x64 >"$work/stop.log" 2>&1; rc=$?
  fi
  echo "ran: $([ -e "$work/marked" ] && echo yes || echo no) rc=$rc"
}
check "stop time: one already past starts no test and fails the suite" "$(stopped_run -30)" "ran: no rc=1"
check "stop time: one ahead runs the suite" "$(stopped_run 600)" "ran: yes rc=0"

[ "$rows" -gt 0 ] || { echo "FAIL: the table ran no row"; exit 1; }
[ "$fails" = 0 ] && echo "OK: $rows rows: only tests that ran and passed count, each once, from this run's XML"
exit $((fails > 0))
