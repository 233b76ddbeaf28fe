#!/usr/bin/env bash
# ctest_counts.sh - counts one CTest run from the JUnit XML it wrote (ctest --output-junit),
# held name by name against the tests the build lists for the same selection:
#   scripts/ctest_counts.sh [--since STAMP] BUILD_DIR RESULTS.xml [ctest options of the run]
#   scripts/ctest_counts.sh --listed BUILD_DIR [ctest options]   (only the number listed)
# Prints "PASSED FAILED SKIPPED SECONDS" (SECONDS: the run's wall time as CTest wrote it, 0
# when there is no XML). A listed test counts as passed only when the XML holds that test as
# run without a failure and its output says no part of it went unrun (no line beginning
# "NOT RUN"); as skipped only when it ended with its SKIP_RETURN_CODE and gave its reason (a
# line beginning "SKIPPED"). Every other listed test counts as failed: failed, timed out, not
# run, disabled, a skip without a reason, and one the XML lacks. A test the XML holds but the
# selection does not list counts as failed too: that XML was written by another run (another
# selection, another build). A missing or unreadable XML fails every listed test.
# --since STAMP: an XML not written after the file STAMP (touched before the run) is an
# earlier run's and is not read. A selection that lists no test, with no XML, counts nothing:
# "0 0 0 0". A build whose tests cannot be listed counts as one failure.
# Exit code 0 when none failed, 1 otherwise.
set -uo pipefail
usage() { echo "usage: scripts/ctest_counts.sh [--listed] [--since STAMP] BUILD_DIR [RESULTS.xml] [ctest options]" >&2; exit 2; }

# Prints the names of the tests the build DIR lists for the selection, one a line; exit
# code 1 when it cannot list them (no build there, ctest refusing the options).
names_listed() {
  local dir="$1" out; shift
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "ctest_counts.sh: $dir holds no CTest build" >&2; return 1; }
  out="$(ctest --test-dir "$dir" -N "$@" 2>&1)" ||
    { echo "ctest_counts.sh: ctest cannot list the tests of $dir: $(tail -n 2 <<<"$out" | tr '\n' ' ')" >&2; return 1; }
  sed -n 's/^ *Test *#[0-9]*: //p' <<<"$out" | sed 's/ (Disabled)$//'   # ctest -N marks a disabled test
}

if [ "${1:-}" = --listed ]; then
  [ $# -ge 2 ] || usage
  shift
  names="$(names_listed "$@")" || { echo 0; exit 1; }
  [ -n "$names" ] && wc -l <<<"$names" || echo 0
  exit 0
fi
since=""
if [ "${1:-}" = --since ]; then
  [ $# -ge 2 ] || usage
  since="$2"; shift 2
fi
[ $# -ge 2 ] || usage
dir="$1" xml="$2"; shift 2
if ! listed="$(names_listed "$dir" "$@")"; then
  echo "0 1 0 0"
  exit 1
fi

fresh=1
if [ -n "$since" ] && [ -e "$xml" ] && ! [ "$xml" -nt "$since" ]; then
  echo "ctest_counts.sh: $xml is older than this run: not read" >&2
  fresh=0
fi
held="" passed_names="" skipped_names="" seconds=0
if [ "$fresh" = 1 ] && [ -s "$xml" ] && xmllint --noout "$xml" 2>/dev/null; then
  # names NODESET: the name attributes of the test cases selected, one a line.
  names() {
    xmllint --xpath "$1/@name" "$xml" 2>/dev/null | sed -n 's/^ *name="\(.*\)"$/\1/p' |
      sed 's/&quot;/"/g; s/&lt;/</g; s/&gt;/>/g; s/&apos;/'"'"'/g; s/&amp;/\&/g'
  }
  nl='
'
  held="$(names '/testsuite/testcase')"
  passed_names="$(names '/testsuite/testcase[@status="run"][not(failure) and not(error) and not(skipped)][not(starts-with(system-out, "NOT RUN")) and not(contains(system-out, "'"$nl"'NOT RUN"))]')"
  skipped_names="$(names '/testsuite/testcase[@status="notrun"][skipped[starts-with(@message, "SKIP_RETURN_CODE")]][starts-with(system-out, "SKIPPED") or contains(system-out, "'"$nl"'SKIPPED")]')"
  seconds="$(xmllint --xpath 'string(/testsuite/@time)' "$xml" 2>/dev/null)"
fi

# has NAME LIST: whether the list (one name a line) holds the name.
has() { grep -qxF -- "$1" <<<"$2"; }
passed=0 failed=0 skipped=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  if has "$name" "$passed_names"; then passed=$((passed + 1))
  elif has "$name" "$skipped_names"; then skipped=$((skipped + 1))
  else failed=$((failed + 1))
  fi
done <<<"$listed"
while IFS= read -r name; do
  [ -n "$name" ] || continue
  has "$name" "$listed" || failed=$((failed + 1))   # another run's result
done <<<"$held"
echo "$passed $failed $skipped ${seconds:-0}"
[ "$failed" -eq 0 ]
