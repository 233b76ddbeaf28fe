#!/usr/bin/env bash
# test.sh - the whole test command: installs what is missing (scripts/setup.sh: packages,
# wine32, the Wine prefix), checks first whether this machine can run 32-bit programs,
# builds both builds (i686: the shipped kit, x86_64: the kit's x64\ folder; each with its
# tests, hosts and benchmarks), packs the kit into build/kit/ and build/velmorin-kit.zip,
# then runs the i686 suite and the x86_64 suite on a virtual display, each with ctest -j2,
# then the native sanitizer build's table tests and a fixed run of every fuzz target
# (scripts/test_native.sh), and ends with one summary line for all of them, counted from
# the JUnit XML each CTest run wrote.
#   scripts/test.sh [ctest options, e.g. -R NAME]
# On a machine whose kernel cannot run 32-bit programs the check names what is missing; the
# i686 suite and the tests labelled needs32 (the 32-bit setup program, the signed kit) then
# run in a virtual machine whose kernel does (scripts/vm32.sh: Debian under qemu, emulated
# in software; its root folder is made once per machine, while the builds run), and the
# closing line counts what ran there as any other run. VELMORIN_VM32=0 leaves the virtual
# machine out: the i686 tests are then reported as NOT RUN and counted as skipped (never as
# passed), and the exit code says only whether anything that ran failed, unless
# VELMORIN_REQUIRE_32BIT=1 (exit code 1); VELMORIN_VM32=always sends them to the virtual
# machine even where this machine could run them. A selection (-R, -E, -L, -LE) reaches every
# suite as typed and runs each test once, where it is; one that names no test of any
# build fails. VELMORIN_TEST_BUDGET (4800 seconds) is the time the whole command may take:
# it bounds every step, and the virtual machine gets what is left. Where the time went is
# printed at the end, one line per step.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# The time budget of the whole command (VELMORIN_TEST_BUDGET seconds, 80 minutes unless
# said) bounds every step: one that would start after it is not started (what it should
# have tested counts as failed), one that is still running when it ends is stopped, and the
# virtual machine gets what is left of it, less what the native part needs.
started="$(date +%s)"
export VELMORIN_TEST_DEADLINE="${VELMORIN_TEST_DEADLINE:-$((started + ${VELMORIN_TEST_BUDGET:-4800}))}"
# The token of this run: each CTest run writes its XML into a folder named after it, and
# only those are counted (scripts/ctest_counts.sh), here and in the virtual machine.
export VELMORIN_RUN_TOKEN="$("$REPO_ROOT/scripts/ctest_counts.sh" --new-token)"

# Where the time goes: one line per step at the end, however the command ends.
step_names=() step_seconds=() step_pid="" prepare_pid="" running_step="" running_since=0
time_report() {
  local i
  echo
  echo "==== where the time went"
  for i in "${!step_names[@]}"; do
    printf 'time: %-44s %6d s\n' "${step_names[$i]}" "${step_seconds[$i]}"
  done
  [ -z "$running_step" ] ||
    printf 'time: %-44s %6d s\n' "$running_step (stopped)" "$(( $(date +%s) - running_since ))"
  printf 'time: %-44s %6d s\n' "the whole command" "$(( $(date +%s) - started ))"
}
# The root folder made beside the builds is stopped with the command (a failed build
# leaves nothing running): it runs in a process group of its own.
stop_prepare() {
  [ -n "$prepare_pid" ] && kill -0 "$prepare_pid" 2>/dev/null || return 0
  echo "test: stopping the making of the machine's root folder (scripts/vm32.sh --prepare)"
  kill -TERM -- "-$prepare_pid" 2>/dev/null || kill -TERM "$prepare_pid" 2>/dev/null
  wait "$prepare_pid" 2>/dev/null || true
}
trap 'stop_prepare; time_report' EXIT
# Ctrl-C or a kill stops the step that runs (a step under timeout runs in a process group
# of its own, which the terminal's Ctrl-C does not reach).
trap '[ -z "$step_pid" ] || kill -TERM "$step_pid" 2>/dev/null; echo "test: interrupted"; exit 130' INT TERM

# step NAME LOG [--own-limit|--terminal] COMMAND...: runs one step of the command within
# the time budget, its output also in LOG ("-": none); returns its exit code, 124 when the
# budget ended it or left it no time to start. --own-limit: a step that stops itself at the
# deadline (the virtual machine); --terminal: one that may ask for a password (sudo), run in
# the terminal's process group (timeout ends only it, not what it started).
step() {
  local name="$1" log="$2" mode="" left rc t0
  shift 2
  case "$1" in --own-limit|--terminal) mode="$1"; shift ;; esac
  t0="$(date +%s)"
  left=$(( VELMORIN_TEST_DEADLINE - t0 ))
  if [ "$left" -le 0 ]; then
    echo "test: $name: not started: the time budget (VELMORIN_TEST_BUDGET) has run out"
    step_names+=("$name (not started: no time left)") step_seconds+=(0)
    return 124
  fi
  [ "$log" != - ] || log=/dev/null
  running_step="$name" running_since="$t0"
  set +e
  case "$mode" in
    --terminal) timeout --foreground -k 30 "$left" "$@" > >(tee "$log") ;;
    --own-limit) "$@" > >(tee "$log") & ;;
    *) timeout -k 30 "$left" "$@" > >(tee "$log") & ;;
  esac
  if [ "$mode" = --terminal ]; then
    rc=$?
  else
    step_pid=$!
    wait "$step_pid"; rc=$?
    step_pid=""
  fi
  set -e
  running_step=""
  step_names+=("$name") step_seconds+=($(( $(date +%s) - t0 )))
  [ "$rc" != 124 ] || [ "$mode" = --own-limit ] || echo "test: $name: stopped: the time budget (VELMORIN_TEST_BUDGET) ran out"
  return "$rc"
}

step "setup (scripts/setup.sh)" - --terminal "$REPO_ROOT/scripts/setup.sh"
echo "==== 32-bit check"
suites=(i686 x64) not_run=() in_vm=0 x64_here=("$@")
# Only a kernel that runs no 32-bit programs sends the i686 tests elsewhere: where it runs
# them, any other missing piece (or a slow Wine start) shows in the i686 suite's results.
# VELMORIN_VM32=always takes the way of a machine without 32-bit programs on one that has
# them: the way CI machines go, tried where its results can be compared with a run here.
vm32="${VELMORIN_VM32:-1}"
if [ "$vm32" = always ] ||
   { ! "$REPO_ROOT/scripts/check_32bit.sh" && ! "$REPO_ROOT/scripts/check_32bit.sh" --quiet --kernel >/dev/null; }; then
  suites=(x64)
  [ "$vm32" != always ] || echo "32-bit check: VELMORIN_VM32=always: as on a machine without 32-bit programs"
  if [ "$vm32" = 1 ] || [ "$vm32" = always ]; then
    echo "32-bit check: the i686 suite and the needs32 tests run in a virtual machine (scripts/vm32.sh; VELMORIN_VM32=0 leaves it out)"
    in_vm=1   # the x86_64 suite here: the selection less the needs32 tests (below)
  else
    not_run=(--not-run i686)
  fi
fi
# Each CTest run below writes its results into a folder of this run's token (an earlier
# run's are removed by the run, and never read).
results() { echo "$BUILD_ROOT/$1/ctest-run-$VELMORIN_RUN_TOKEN/ctest-results.xml"; }
vm_results="$BUILD_ROOT/vm32/results"
mkdir -p "$BUILD_ROOT"
rm -f "$BUILD_ROOT/test-started"
for b in i686 x64 native; do rm -rf "$BUILD_ROOT/$b"/ctest-run-* "$BUILD_ROOT/$b/ctest-results.xml"; done
rm -rf "$vm_results"
# The machine's root folder (made once per machine: minutes of downloads and dpkg) is made
# while the builds take the processors, in a process group of its own (setsid) that the
# command stops when it ends before waiting for it (a failed build).
if [ "$in_vm" = 1 ]; then
  echo "==== the virtual machine's root folder, made beside the builds if missing (log: $BUILD_ROOT/vm32-prepare.log)"
  rm -f "$BUILD_ROOT/vm32-prepare.seconds"
  setsid bash -c 't0=$(date +%s); "$1" --prepare; rc=$?; echo $(( $(date +%s) - t0 )) >"$2"; exit $rc' _ \
    "$REPO_ROOT/scripts/vm32.sh" "$BUILD_ROOT/vm32-prepare.seconds" >"$BUILD_ROOT/vm32-prepare.log" 2>&1 </dev/null &
  prepare_pid=$!
fi
step "build (scripts/build.sh all)" - "$REPO_ROOT/scripts/build.sh" all
step "pack the kit (scripts/pack_kit.sh)" - "$REPO_ROOT/scripts/pack_kit.sh"
if [ "$in_vm" = 1 ]; then
  # The needs32 tests run in the machine: here the selection as typed, less them (not a
  # second -LE, which ctest would AND with the selection's own).
  split="$("$REPO_ROOT/scripts/ctest_counts.sh" --without-label needs32 "$BUILD_ROOT/x64" "$@")" ||
    { echo "test: the x86_64 build's tests cannot be listed"; exit 1; }
  x64_here=(); [ -z "$split" ] || mapfile -t x64_here <<<"$split"
fi

# A selection runs the tests it names wherever they are; one that names no test of any
# build is a mistake, not a pass.
if [ $# -gt 0 ]; then
  named=0
  for b in i686 x64 native; do   # (the native build is made later: none yet counts as a match)
    [ "$b" != native ] || [ -f "$BUILD_ROOT/native/CTestTestfile.cmake" ] || { named=$((named + 1)); continue; }
    n="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/$b" "$@")" || n=1   # let the count say why
    named=$((named + n))
  done
  if [ "$named" = 0 ]; then
    echo "test: no test matches the selection: $*"
    echo "all: 0 passed, 1 failed, 0 skipped"
    exit 1
  fi
fi

status=0
# The suites here stop starting tests when what is left of the budget is what the virtual
# machine and the native part after them need.
reserve=0; [ "$in_vm" = 0 ] || reserve=$(( ${VELMORIN_VM32_RESERVE:-600} + 1200 ))
VELMORIN_STOP_AT=$(( VELMORIN_TEST_DEADLINE - reserve - ${VELMORIN_NATIVE_RESERVE:-600} )) \
  step "suites here (scripts/run_suites.sh)" "$BUILD_ROOT/suites-summary.log" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$REPO_ROOT/scripts/run_suites.sh" "${not_run[@]}" "${suites[@]}" -- "${x64_here[@]}" ||
  status=1
if [ "$in_vm" = 1 ]; then
  echo
  echo "==== the i686 suite and the needs32 tests in a virtual machine (scripts/vm32.sh)"
  # The root folder's making, within the budget as every step.
  t0="$(date +%s)"
  while kill -0 "$prepare_pid" 2>/dev/null && [ "$(date +%s)" -lt "$VELMORIN_TEST_DEADLINE" ]; do sleep 2; done
  stop_prepare
  wait "$prepare_pid" 2>/dev/null ||
    echo "(making the root folder beside the builds failed or was stopped: $BUILD_ROOT/vm32-prepare.log; vm32.sh tries again)"
  prepare_pid=""
  step_names+=("the machine's root folder, beside the builds (vm32.sh --prepare)")
  step_seconds+=("$(cat "$BUILD_ROOT/vm32-prepare.seconds" 2>/dev/null || echo 0)")
  step_names+=("waiting for it after the suites here") step_seconds+=($(( $(date +%s) - t0 )))
  cat "$BUILD_ROOT/vm32-prepare.log"
  step "virtual machine (scripts/vm32.sh)" "$BUILD_ROOT/vm32-summary.log" --own-limit "$REPO_ROOT/scripts/vm32.sh" "$@" ||
    status=1
fi

echo
echo "==== native sanitizer build and fuzz targets"
step "native build and tests (scripts/test_native.sh)" "$BUILD_ROOT/native-summary.log" "$REPO_ROOT/scripts/test_native.sh" "$@" ||
  status=1

# One closing line over everything that ran, counted from the JUnit XML of each CTest run
# (scripts/ctest_counts.sh): a test counts as passed only when its run's XML holds it as
# passed, and a part that left no XML counts all its tests as failed.
# A suite this machine cannot run (no 32-bit programs) counts as skipped, never as passed,
# and is named once more right above that line.
passed=0 failed=0 skipped=0
count() { # BUILD_DIR RESULTS.xml [ctest options of the run]
  local p f s
  read -r p f s _ < <("$REPO_ROOT/scripts/ctest_counts.sh" --token "$VELMORIN_RUN_TOKEN" "$@")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}
for b in "${suites[@]}"; do
  options=("$@"); [ "$b" = x64 ] && options=("${x64_here[@]}")
  count "$BUILD_ROOT/$b" "$(results "$b")" "${options[@]}"
done
if [ "$in_vm" = 1 ]; then
  # A suite of the machine that its selection names no test of counts nothing.
  count "$BUILD_ROOT/i686" "$vm_results/i686/ctest-run-$VELMORIN_RUN_TOKEN/ctest-results.xml" "$@"
  count "$BUILD_ROOT/x64" "$vm_results/x64/ctest-run-$VELMORIN_RUN_TOKEN/ctest-results.xml" "$@" -L needs32
fi
count "$BUILD_ROOT/native" "$(results native)" "$@"
[ "$failed" = 0 ] || status=1
echo
n=0
[ ${#not_run[@]} -eq 0 ] || n="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/i686" "$@")" || n=0
if [ "$n" -gt 0 ]; then
  skipped=$((skipped + n))
  echo "NOT RUN: the i686 suite ($n tests), the shipped kit: this machine cannot run 32-bit programs (see the 32-bit check)."
  echo "         The kit was built and its export tables checked; run the test command on a machine with 32-bit support to test it."
  if [ "${VELMORIN_REQUIRE_32BIT:-0}" = 1 ]; then
    echo "         VELMORIN_REQUIRE_32BIT=1: that fails the run."
    status=1
  fi
fi
echo "all: $passed passed, $failed failed, $skipped skipped"
exit "$status"
