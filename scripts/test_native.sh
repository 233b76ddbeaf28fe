#!/usr/bin/env bash
# test_native.sh - the native part of the test command: builds the parsing cores with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer (build/native) and runs its CTest
# suite, two tests side by side: the table tests, and every fuzz target from its seeds with
# a fixed seed and a fixed number of inputs (fuzz_<target>, see native/CMakeLists.txt), so
# the same checkout always gives the same result; and the browser extension end to end in
# Debian's chromium and firefox-esr (extension_*, tests/extension), and the packed zip through
# Mozilla's add-on linter (extension_lint, tests/extension_lint). Counts come from CTest's JUnit XML
# (build/native/ctest-run-TOKEN/ctest-results.xml, TOKEN: VELMORIN_RUN_TOKEN or a new one;
# read by scripts/ctest_counts.sh). Prints a table of the
# fuzz runs and ends with "N passed, N failed".
#   scripts/test_native.sh [ctest options]
# The test command's selection (-R, -E, -L, -LE) runs here as typed; one that names none of
# this suite's tests runs nothing here and counts nothing.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/native_env.sh"

token="${VELMORIN_RUN_TOKEN:-$("$REPO_ROOT/scripts/ctest_counts.sh" --new-token)}"
xml="$NATIVE_BUILD/ctest-run-$token/ctest-results.xml"
# Results of earlier runs never count: their folders go, and this run's is made afresh.
rm -rf "$NATIVE_BUILD"/ctest-run-* "$NATIVE_BUILD/ctest-results.xml" "$NATIVE_BUILD/ctest-started"
native_build || { echo "native: build failed"; echo "0 passed, 1 failed"; exit 1; }
BUILD_ROOT="${VELMORIN_BUILD_ROOT:-$REPO_ROOT/build}"
# The extension's tests need the driver (pinned by tests/extension/package-lock.json; no
# browser is downloaded: Debian's run) and the extension packed from this checkout.
(cd "$REPO_ROOT/tests/extension" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error) ||
  echo "native: npm ci failed in tests/extension: the extension tests will fail"
# The store's linter (pinned by tests/extension_lint/package-lock.json) for extension_lint.
(cd "$REPO_ROOT/tests/extension_lint" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error) ||
  echo "native: npm ci failed in tests/extension_lint: the linter test will fail"
{ [ -f "$BUILD_ROOT/wasm/velmorin_core.wasm" ] || "$REPO_ROOT/scripts/build_wasm.sh"; } &&
  "$REPO_ROOT/scripts/pack_extension.sh" "$BUILD_ROOT" ||
  echo "native: the extension could not be packed: the extension tests will fail"
mkdir -p "$(dirname "$xml")"

listed="$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$NATIVE_BUILD" "$@")" || listed=unknown
if [ "$listed" = 0 ]; then
  echo "native: the selection names none of its tests"
  echo "0 passed, 0 failed, 0 skipped"
  exit 0
fi
ctest --test-dir "$NATIVE_BUILD" -j2 --output-on-failure --output-junit "$xml" "$@"
rc=$?
echo
if [ $# = 0 ]; then   # a selection leaves earlier runs' logs of the targets it did not run
  mapfile -t targets < <(fuzz_targets)
  fuzz_report "$NATIVE_BUILD/fuzz-fixed/%s/fuzz.log" "${targets[@]}" | sed '$d'   # counted below
fi

read -r passed failed skipped secs < <("$REPO_ROOT/scripts/ctest_counts.sh" --token "$token" "$NATIVE_BUILD" "$xml" "$@")
note=""
[ -s "$xml" ] || note=" (no results: ctest exit code $rc)"
echo "native: $passed of $((passed + failed + skipped)) tests passed (table tests and fuzz targets), CTest time $secs s$note"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$rc" = 0 ] && [ "$failed" -eq 0 ]
