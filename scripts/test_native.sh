#!/usr/bin/env bash
# test_native.sh - the native part of the test command: builds the parsing cores with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (build/native) and runs its CTest
# suite, two tests side by side: the table tests, and every fuzz target from its seeds with
# a fixed seed and a fixed number of inputs (fuzz_<target>, see native/CMakeLists.txt), so
# the same checkout always gives the same result. Counts come from CTest's JUnit XML
# (build/native/ctest-results.xml, read by scripts/ctest_counts.sh). Prints a table of the
# fuzz runs and ends with "N passed, N failed".
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/native_env.sh"

xml="$NATIVE_BUILD/ctest-results.xml"
rm -f "$xml"   # results of an earlier run never count
native_build || { echo "native: build failed"; echo "0 passed, 1 failed"; exit 1; }
touch "$NATIVE_BUILD/ctest-started"

ctest --test-dir "$NATIVE_BUILD" -j2 --output-on-failure --output-junit "$xml"
rc=$?
echo
mapfile -t targets < <(fuzz_targets)
fuzz_report "$NATIVE_BUILD/fuzz-fixed/%s/fuzz.log" "${targets[@]}" | sed '$d'   # counted below

read -r passed failed skipped secs < <("$REPO_ROOT/scripts/ctest_counts.sh" --since "$NATIVE_BUILD/ctest-started" "$NATIVE_BUILD" "$xml")
note=""
[ -s "$xml" ] || note=" (no results: ctest exit code $rc)"
echo "native: $passed of $((passed + failed + skipped)) tests passed (table tests and fuzz targets), CTest time $secs s$note"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$rc" = 0 ] && [ "$failed" -eq 0 ]
