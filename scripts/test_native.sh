#!/usr/bin/env bash
# test_native.sh - the native part of the test command: builds the parsing cores with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (build/native), runs their table
# tests, then every fuzz target for a short bounded time (VELMORIN_FUZZ_SECONDS each; by
# default FUZZ_BUDGET_SECONDS shared by all targets, two side by side). Ends with
# "N passed, N failed" over both.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/native_env.sh"

native_build || { echo "native: build failed"; echo "0 passed, 1 failed"; exit 1; }

ctest --test-dir "$NATIVE_BUILD" --output-on-failure | tee "$NATIVE_BUILD/ctest-summary.txt"
tables_total="$(ctest --test-dir "$NATIVE_BUILD" -N | sed -n 's/^Total Tests: //p')"
tables_failed="$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$NATIVE_BUILD/ctest-summary.txt")"
tables_failed="${tables_failed:-$tables_total}"

FUZZ_BUDGET_SECONDS=250   # all targets' runs together, within about five minutes
per_target=$(( FUZZ_BUDGET_SECONDS / ${#FUZZ_TARGETS[@]} ))
"$REPO_ROOT/scripts/fuzz.sh" "${VELMORIN_FUZZ_SECONDS:-$per_target}" | tee "$NATIVE_BUILD/fuzz-summary.txt"
fuzz_total=${#FUZZ_TARGETS[@]}
fuzz_failed="$(sed -n 's/^fuzz: [0-9]* passed, \([0-9]*\) failed$/\1/p' "$NATIVE_BUILD/fuzz-summary.txt")"
fuzz_failed="${fuzz_failed:-$fuzz_total}"

passed=$(( tables_total - tables_failed + fuzz_total - fuzz_failed ))
failed=$(( tables_failed + fuzz_failed ))
echo "native: table tests $((tables_total - tables_failed))/$tables_total, fuzz targets $((fuzz_total - fuzz_failed))/$fuzz_total"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
