#!/usr/bin/env bash
# test_command_test.sh - scripts/test.sh as a whole, with stand-ins for the steps it starts
# (setup, the 32-bit check, the builds, the virtual machine, the suites), in a copy of its
# scripts: a failed build stops the making of the machine's root folder it started beside
# the builds; the time budget (VELMORIN_TEST_BUDGET) stops a step that runs past it and
# starts none after it; a kill stops the step that runs; and whatever the end, the command
# prints where the time went, one line per step. Each case waits on its condition (a stand-in
# writes its process id and runs until killed), never on a length of time.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Run inside the test command, this script inherits what that run exports (its budget,
# token and stop time, CI's demand for 32-bit runs): each case sets its own.
unset VELMORIN_TEST_DEADLINE VELMORIN_TEST_BUDGET VELMORIN_RUN_TOKEN VELMORIN_STOP_AT \
  VELMORIN_REQUIRE_32BIT VELMORIN_VM32
fails=0 checks=0
check() { checks=$((checks + 1)); if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fails=$((fails + 1)); fi; }
work="$(mktemp -d "${TMPDIR:-/tmp}/test-command-test.XXXXXX")"
cleanup() {
  local f
  for f in "$work"/*.pid; do [ -f "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the command with stand-ins: BUILD says what the build does (fail, hang, pass).
fake="$work/repo"
mkdir -p "$fake/scripts"
cp "$repo/scripts/test.sh" "$repo/scripts/env.sh" "$repo/scripts/ctest_counts.sh" "$fake/scripts/"
stand_in() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$fake/scripts/$1"; chmod +x "$fake/scripts/$1"; }
stand_in setup.sh 'exit 0'
stand_in check_32bit.sh 'exit 1'   # no 32-bit programs here: the machine's root folder is made
# The root folder's making: runs until stopped (its process id written once it runs).
stand_in vm32.sh 'if [ "${1:-}" = --prepare ]; then echo $$ >"$TEST_WORK/prepare.pid"; exec sleep 100000; fi; echo "vm32: 0 passed"'
stand_in build.sh 'case "$TEST_BUILD" in
  fail) # once the root folder is being made beside it
    while [ ! -s "$TEST_WORK/prepare.pid" ]; do sleep 0.1; done; exit 1 ;;
  hang) echo $$ >"$TEST_WORK/build.pid"; exec sleep 100000 ;;
esac'
stand_in pack_kit.sh 'exit 0'
stand_in run_suites.sh 'echo "0 passed, 0 failed, 0 skipped"'
stand_in test_native.sh 'echo "0 passed, 0 failed, 0 skipped"'

# command CASE BUILD [env...]: runs the copy in the background; its output in $work/CASE.log.
command_in_background() {
  local name="$1" build="$2"; shift 2
  env TEST_WORK="$work" TEST_BUILD="$build" VELMORIN_BUILD_ROOT="$work/build-$name" "$@" \
    bash "$fake/scripts/test.sh" >"$work/$name.log" 2>&1 </dev/null &
  echo $! >"$work/$name-command.pid"
}
# wait_for FILE: until FILE exists (or the command of the case has ended).
wait_for() { while [ ! -s "$1" ] && kill -0 "$(cat "$2")" 2>/dev/null; do sleep 0.1; done; }
# gone PIDFILE: whether the process has ended (given ten seconds to end once stopped).
gone() { local pid; pid="$(cat "$1" 2>/dev/null)" || { echo "never started"; return; }
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || { echo gone; return; }; sleep 0.1; done; echo running; }

# 1. A failed build: the command fails and stops the root folder's making.
command_in_background failed-build fail VELMORIN_VM32=1
wait "$(cat "$work/failed-build-command.pid")"; rc=$?
check "a failed build fails the command" "$([ "$rc" != 0 ] && echo failed || echo "exit code 0")" failed
check "a failed build stops the root folder's making (vm32.sh --prepare)" "$(gone "$work/prepare.pid")" gone
check "a failed build: the time of each step is printed" \
  "$(grep -c '^time: build (scripts/build.sh all)' "$work/failed-build.log") $(grep -c '^time: the whole command' "$work/failed-build.log")" "1 1"
rm -f "$work/prepare.pid"

# 2. The budget ends while the build runs: the build is stopped, nothing after it starts.
command_in_background budget hang VELMORIN_VM32=0 VELMORIN_TEST_BUDGET=3
wait_for "$work/build.pid" "$work/budget-command.pid"
wait "$(cat "$work/budget-command.pid")"; rc=$?
check "the budget stops a step past it" "$(gone "$work/build.pid") rc=$rc" "gone rc=124"
check "the budget: the step stopped is named" "$(grep -c 'build (scripts/build.sh all): stopped: the time budget' "$work/budget.log")" 1
check "the budget: no step after it starts" "$(grep -c '^time: pack the kit' "$work/budget.log")" 0
rm -f "$work/build.pid"

# 3. A budget already spent: no step starts.
command_in_background spent pass VELMORIN_VM32=0 VELMORIN_TEST_DEADLINE=1
wait "$(cat "$work/spent-command.pid")"; rc=$?
check "a spent budget starts no step" "$(grep -c 'not started: the time budget' "$work/spent.log") rc=$rc" "1 rc=124"

# 4. A kill of the command stops the step that runs (it runs in a process group of its own,
# which a Ctrl-C of the terminal does not reach) and the root folder's making.
command_in_background killed hang VELMORIN_VM32=1
wait_for "$work/build.pid" "$work/killed-command.pid"
wait_for "$work/prepare.pid" "$work/killed-command.pid"
kill -TERM "$(cat "$work/killed-command.pid")"
wait "$(cat "$work/killed-command.pid")"; rc=$?
check "a killed command stops its step and the root folder's making" \
  "$(gone "$work/build.pid") $(gone "$work/prepare.pid") rc=$rc" "gone gone rc=130"
check "a killed command: the time of each step is printed, the stopped one too" \
  "$(grep -c '^time: build (scripts/build.sh all) (stopped)' "$work/killed.log") $(grep -c '^time: the whole command' "$work/killed.log")" "1 1"

[ "$checks" -gt 0 ] || { echo "FAIL: no check ran"; exit 1; }
[ "$fails" = 0 ] && echo "OK: the test command stops what it started and keeps to its budget"
exit $((fails > 0))
