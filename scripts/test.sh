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
# machine even where this machine could run them. A selection (-R, -L) runs the tests it names
# where they are; one that names no test of either build fails. VELMORIN_TEST_BUDGET (4800
# seconds) is the time the whole command may take: the virtual machine gets what is left.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# The time budget of the whole command (VELMORIN_TEST_BUDGET seconds, 80 minutes unless
# said): the virtual machine gets what is left of it, less what the native part needs.
started="$(date +%s)"
export VELMORIN_TEST_DEADLINE="${VELMORIN_TEST_DEADLINE:-$((started + ${VELMORIN_TEST_BUDGET:-4800}))}"

"$REPO_ROOT/scripts/setup.sh"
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
    in_vm=1 x64_here=("$@" -LE needs32)
  else
    not_run=(--not-run i686)
  fi
fi
# Each CTest run below writes its results here; an earlier run's are removed and, should
# one be left, not read (none is older than this run's stamp).
results() { echo "$BUILD_ROOT/$1/ctest-results.xml"; }
vm_results="$BUILD_ROOT/vm32/results"
mkdir -p "$BUILD_ROOT"
stamp="$BUILD_ROOT/test-started"
touch "$stamp"
for b in i686 x64 native; do rm -f "$(results "$b")"; done
rm -rf "$vm_results"
# The machine's root folder (made once per machine: minutes of downloads and dpkg) is made
# while the builds take the processors.
prepare_pid=""
if [ "$in_vm" = 1 ]; then
  echo "==== the virtual machine's root folder, made beside the builds if missing (log: $BUILD_ROOT/vm32-prepare.log)"
  "$REPO_ROOT/scripts/vm32.sh" --prepare >"$BUILD_ROOT/vm32-prepare.log" 2>&1 </dev/null &
  prepare_pid=$!
fi
"$REPO_ROOT/scripts/build.sh" all
"$REPO_ROOT/scripts/pack_kit.sh"

# A selection runs the tests it names wherever they are; one that names no test of either
# build is a mistake, not a pass.
if [ $# -gt 0 ]; then
  named=0
  for b in i686 x64; do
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
xvfb-run -a -s "-screen 0 1024x768x24" "$REPO_ROOT/scripts/run_suites.sh" "${not_run[@]}" "${suites[@]}" -- "${x64_here[@]}" \
  | tee "$BUILD_ROOT/suites-summary.log" || status=1
if [ "$in_vm" = 1 ]; then
  echo
  echo "==== the i686 suite and the needs32 tests in a virtual machine (scripts/vm32.sh)"
  wait "$prepare_pid" || echo "(making the root folder beside the builds failed: $BUILD_ROOT/vm32-prepare.log; vm32.sh tries again)"
  cat "$BUILD_ROOT/vm32-prepare.log"
  "$REPO_ROOT/scripts/vm32.sh" "$@" | tee "$BUILD_ROOT/vm32-summary.log" || status=1
fi

echo
echo "==== native sanitizer build and fuzz targets"
"$REPO_ROOT/scripts/test_native.sh" | tee "$BUILD_ROOT/native-summary.log" || status=1

# One closing line over everything that ran, counted from the JUnit XML of each CTest run
# (scripts/ctest_counts.sh): a test counts as passed only when its run's XML holds it as
# passed, and a part that left no XML counts all its tests as failed.
# A suite this machine cannot run (no 32-bit programs) counts as skipped, never as passed,
# and is named once more right above that line.
passed=0 failed=0 skipped=0
count() { # BUILD_DIR RESULTS.xml [ctest options of the run]
  local p f s
  read -r p f s _ < <("$REPO_ROOT/scripts/ctest_counts.sh" --since "$stamp" "$@")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}
for b in "${suites[@]}"; do
  options=("$@"); [ "$b" = x64 ] && options=("${x64_here[@]}")
  count "$BUILD_ROOT/$b" "$(results "$b")" "${options[@]}"
done
if [ "$in_vm" = 1 ]; then
  # A suite of the machine that its selection names no test of counts nothing.
  count "$BUILD_ROOT/i686" "$vm_results/i686/ctest-results.xml" "$@"
  count "$BUILD_ROOT/x64" "$vm_results/x64/ctest-results.xml" "$@" -L needs32
fi
count "$BUILD_ROOT/native" "$(results native)"   # the native part takes no selection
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
