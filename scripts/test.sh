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
# On a machine that cannot run 32-bit programs the check names what is missing and how to
# fix it; the i686 tests are then reported as NOT RUN and counted as skipped (never as
# passed), the x86_64 suite runs alone, and the exit code says only whether anything that
# ran failed; VELMORIN_REQUIRE_32BIT=1 makes the missing 32-bit run a failure (exit code 1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$REPO_ROOT/scripts/setup.sh"
echo "==== 32-bit check"
suites=(i686 x64) not_run=()
if ! "$REPO_ROOT/scripts/check_32bit.sh"; then
  suites=(x64) not_run=(--not-run i686)
fi
# Each CTest run below writes its results here; an earlier run's never count.
results() { echo "$BUILD_ROOT/$1/ctest-results.xml"; }
for b in i686 x64 native; do rm -f "$(results "$b")"; done
"$REPO_ROOT/scripts/build.sh" all
"$REPO_ROOT/scripts/pack_kit.sh"

status=0
xvfb-run -a -s "-screen 0 1024x768x24" "$REPO_ROOT/scripts/run_suites.sh" "${not_run[@]}" "${suites[@]}" -- "$@" \
  | tee "$BUILD_ROOT/suites-summary.log" || status=1

echo
echo "==== native sanitizer build and fuzz targets"
"$REPO_ROOT/scripts/test_native.sh" | tee "$BUILD_ROOT/native-summary.log" || status=1

# One closing line over everything that ran, counted from the JUnit XML of each CTest run
# (scripts/ctest_counts.sh): a test counts as passed only when its run's XML holds it as
# passed, and a part that left no XML counts all its tests as failed.
# A suite this machine cannot run (no 32-bit programs) counts as skipped, never as passed,
# and is named once more right above that line.
passed=0 failed=0 skipped=0
for b in "${suites[@]}" native; do
  options=("$@"); [ "$b" = native ] && options=()
  read -r p f s _ < <("$REPO_ROOT/scripts/ctest_counts.sh" "$BUILD_ROOT/$b" "$(results "$b")" "${options[@]}")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done
[ "$failed" = 0 ] || status=1
echo
if [ ${#not_run[@]} -gt 0 ]; then
  n="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/i686" "$@")"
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
