#!/usr/bin/env bash
# node_tests.sh - runs tests written with node's test runner (node:test) and fails a run
# that tested nothing: node itself ends with exit code 0 when no test file was found, when
# a name pattern matched none, or when every test was skipped.
#   tests/support/node_tests.sh NODE [node options] FILE... | --test FOLDER...
# The tests report in TAP on stdout as before; a second reporter
# (node_count_reporter.js) counts what ran into a file of its own, never read from the
# tests' output. Exit code: node's, or 1 when no test passed.
set -uo pipefail
node="$1"; shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
counts="$(mktemp "${TMPDIR:-/tmp}/node-tests.XXXXXX")"
trap 'rm -f "$counts"' EXIT
# A run inside another node test run would report to that run instead.
unset NODE_TEST_CONTEXT
"$node" --test-reporter=tap --test-reporter-destination=stdout \
  --test-reporter="$here/node_count_reporter.js" --test-reporter-destination="$counts" "$@"
rc=$?
read -r passed failed skipped <"$counts" || passed="" failed="" skipped=""
if [ -z "$passed" ]; then
  echo "node_tests.sh: FAILED: node's test runner reported no count (exit code $rc)"
  exit 1
fi
echo "node_tests.sh: $passed passed, $failed failed, $skipped skipped"
if [ "$rc" = 0 ] && [ "$passed" = 0 ]; then
  echo "node_tests.sh: FAILED: no test ran and passed: this run tested nothing"
  exit 1
fi
exit "$rc"
