#!/usr/bin/env bash
# ctest_counts.sh - counts one CTest run from the JUnit XML it wrote (ctest --output-junit),
# held against the tests the build lists for the same selection:
#   scripts/ctest_counts.sh BUILD_DIR RESULTS.xml [ctest options of the run, e.g. -R NAME]
#   scripts/ctest_counts.sh --listed BUILD_DIR [ctest options]   (only the number listed)
# Prints "PASSED FAILED SKIPPED SECONDS" (SECONDS: the run's wall time as CTest wrote it, 0
# when there is no XML). A test counts as passed only when the XML holds it as run without a
# failure, and as skipped only when it ended with its SKIP_RETURN_CODE (it said why: a test
# that needs what this machine lacks, such as 32-bit programs); every other test the XML holds
# (failed, timed out, not run, disabled) counts as failed, and so does every listed test the
# XML lacks: a missing or unreadable XML (ctest ended early) fails the whole suite, at least
# one test. A run of no test at all counts as one failure too. Exit code 0 when none failed,
# 1 otherwise.
set -uo pipefail
usage() { echo "usage: scripts/ctest_counts.sh [--listed] BUILD_DIR [RESULTS.xml] [ctest options]" >&2; exit 2; }

# Prints how many tests the build DIR lists for the selection: one line "Test #N: NAME" each.
listed() { local dir="$1"; shift; ctest --test-dir "$dir" -N "$@" 2>/dev/null | grep -c '^ *Test *#[0-9]*:'; }

if [ "${1:-}" = --listed ]; then
  [ $# -ge 2 ] || usage
  shift
  listed "$@"
  exit 0
fi
[ $# -ge 2 ] || usage
dir="$1" xml="$2"; shift 2
listed="$(listed "$dir" "$@")"

if [ -s "$xml" ] && xmllint --noout "$xml" 2>/dev/null; then
  query() { xmllint --xpath "$1" "$xml" 2>/dev/null; }
  held="$(query 'count(/testsuite/testcase)')"
  passed="$(query 'count(/testsuite/testcase[@status="run"][not(failure) and not(error) and not(skipped)])')"
  skipped="$(query 'count(/testsuite/testcase[@status="notrun"][skipped[starts-with(@message, "SKIP_RETURN_CODE")]])')"
  seconds="$(query 'string(/testsuite/@time)')"
else
  held=0 passed=0 skipped=0 seconds=0
fi
total=$(( held > listed ? held : listed ))
[ "$total" -gt 0 ] || total=1
failed=$(( total - passed - skipped ))
echo "$passed $failed $skipped ${seconds:-0}"
[ "$failed" -eq 0 ]
