#!/usr/bin/env bash
# ctest_counts.sh - counts one CTest run from the JUnit XML it wrote (ctest --output-junit),
# held test by test against the tests the build lists for the same selection:
#   scripts/ctest_counts.sh --token TOKEN BUILD_DIR RESULTS.xml [ctest options of the run]
#   scripts/ctest_counts.sh --listed BUILD_DIR [ctest options]   (only the number listed)
#   scripts/ctest_counts.sh --new-token                          (prints a new run token)
#   scripts/ctest_counts.sh --stop-time STOP_AT
#       prints the ctest options that start no test after STOP_AT (seconds since 1970), one
#       a line: "--stop-time HH:MM:SS" (none when it is a day or more away); exit code 1 when
#       STOP_AT has come: ctest takes a time of day already past as tomorrow's and would run
#       unbounded, so such a run must not be started at all.
#   scripts/ctest_counts.sh --without-label LABEL BUILD_DIR [ctest options]
#       prints, one a line, ctest options that select the same tests less those labelled
#       LABEL. Not a second -LE: ctest ANDs repeated -LE (a test is left out only when it
#       matches each), so "-LE X -LE needs32" would run the needs32 tests and those labelled
#       X. The tests labelled LABEL are named in the exclusion regex instead, joined to the
#       selection's own -E (ctest takes only the last -E given).
# Prints "PASSED FAILED SKIPPED SECONDS" (SECONDS: the run's wall time as CTest wrote it, 0
# when there is no XML). Only CTest's own status is read, never the text of a test's output
# (CTest keeps only the first kilobyte of a passed test's output there):
#   passed  - the XML holds the test as run (status "run") with no failure;
#   skipped - the XML holds it as not run because it ended with its SKIP_RETURN_CODE or its
#             output matched its SKIP_REGULAR_EXPRESSION (the test's own way to say it could
#             not do its work). With VELMORIN_REQUIRE_32BIT=1 a skipped test labelled
#             needs32 counts as failed: that machine must run them;
#   failed  - every other listed test: failed, timed out, not run (no program), disabled,
#             and one the XML lacks.
# Tests are counted one by one, not by name alone: two tests of one name (CMake allows it in
# two folders) count as two, each passed only if the XML holds that many passed. A test the
# XML holds beyond what the selection lists counts as failed: that XML was written by
# another run (another selection, another build).
# Only the XML of this run is read: it must lie in a folder named ctest-run-TOKEN, made by
# this run for its token (scripts/run_suites.sh, test_native.sh); an XML anywhere else, or
# of another token, is not read and every listed test counts as failed. So does a missing
# or unreadable XML. A selection that lists no test, with no XML, counts nothing: "0 0 0 0".
# A build whose tests cannot be listed counts as one failure.
# Exit code 0 when none failed, 1 otherwise.
set -uo pipefail
usage() {
  echo "usage: scripts/ctest_counts.sh --token TOKEN BUILD_DIR RESULTS.xml [ctest options]" >&2
  echo "       scripts/ctest_counts.sh --listed BUILD_DIR [ctest options] | --new-token | --stop-time STOP_AT" >&2
  echo "       scripts/ctest_counts.sh --without-label LABEL BUILD_DIR [ctest options]" >&2
  exit 2
}

# Prints the names of the tests the build DIR lists for the selection, one a line (a name
# twice for two tests of that name); exit code 1 when it cannot list them (no build there,
# ctest refusing the options).
names_listed() {
  local dir="$1" out; shift
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "ctest_counts.sh: $dir holds no CTest build" >&2; return 1; }
  out="$(ctest --test-dir "$dir" -N "$@" 2>&1)" ||
    { echo "ctest_counts.sh: ctest cannot list the tests of $dir: $(tail -n 2 <<<"$out" | tr '\n' ' ')" >&2; return 1; }
  sed -n 's/^ *Test *#[0-9]*: //p' <<<"$out" | sed 's/ (Disabled)$//'   # ctest -N marks a disabled test
}

case "${1:-}" in
  --new-token)
    # A run's token: the folder its XML goes to is named after it (ctest-run-TOKEN).
    tr -d '-' </proc/sys/kernel/random/uuid
    exit 0 ;;
  --listed)
    [ $# -ge 2 ] || usage
    shift
    names="$(names_listed "$@")" || { echo 0; exit 1; }
    [ -n "$names" ] && wc -l <<<"$names" || echo 0
    exit 0 ;;
  --stop-time)
    [ $# -eq 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
    now="$(date +%s)"
    [ $((now + 2)) -le "$2" ] || exit 1   # (ctest reads whole seconds)
    [ $(($2 - now)) -ge 86000 ] || printf '%s\n' --stop-time "$(date -d "@$2" +%H:%M:%S)"
    exit 0 ;;
  --without-label)
    [ $# -ge 3 ] || usage
    label="$2" dir="$3"; shift 3
    labelled="$(names_listed "$dir" -L "^$label\$")" || exit 1
    exclude="" rest=()
    while [ $# -gt 0 ]; do
      case "$1" in
        -E|--exclude-regex) exclude="${2-}"; shift 2 || shift ;;
        *) rest+=("$1"); shift ;;
      esac
    done
    if [ -n "$labelled" ]; then
      names="$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$labelled" | sort -u | paste -sd '|')"
      exclude="${exclude:+($exclude)|}^($names)\$"
    fi
    [ ${#rest[@]} -eq 0 ] || printf '%s\n' "${rest[@]}"
    [ -z "$exclude" ] || printf '%s\n' -E "$exclude"
    exit 0 ;;
  --token) [ $# -ge 4 ] || usage ;;
  *) usage ;;
esac
token="$2" dir="$3" xml="$4"; shift 4
[[ "$token" =~ ^[A-Za-z0-9]{16,}$ ]] || { echo "ctest_counts.sh: '$token' is no run token (--new-token makes one)" >&2; exit 2; }
if ! listed="$(names_listed "$dir" "$@")"; then
  echo "0 1 0 0"
  exit 1
fi
needs32=""
if [ "${VELMORIN_REQUIRE_32BIT:-0}" = 1 ]; then
  # Repeated -L are ANDed: the selection's tests that carry the label.
  needs32="$(names_listed "$dir" "$@" -L '^needs32$')" || needs32=""
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/ctest-counts.XXXXXX")"
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$listed" >"$work/listed"
printf '%s\n' "$needs32" >"$work/needs32"
: >"$work/held"; : >"$work/passed"; : >"$work/skipped"
seconds=0
if [ "$(basename "$(dirname "$xml")")" != "ctest-run-$token" ]; then
  echo "ctest_counts.sh: $xml is not in this run's folder (ctest-run-$token): not read" >&2
elif [ -s "$xml" ] && xmllint --noout "$xml" 2>/dev/null; then
  # names NODESET: the name attributes of the test cases selected, one a line.
  names() {
    xmllint --xpath "$1/@name" "$xml" 2>/dev/null | sed -n 's/^ *name="\(.*\)"$/\1/p' |
      sed 's/&quot;/"/g; s/&lt;/</g; s/&gt;/>/g; s/&apos;/'"'"'/g; s/&amp;/\&/g'
  }
  names '/testsuite/testcase' >"$work/held"
  names '/testsuite/testcase[@status="run"][not(failure) and not(error) and not(skipped)]' >"$work/passed"
  names '/testsuite/testcase[@status="notrun"][skipped[starts-with(@message, "SKIP_RETURN_CODE=") or @message="SKIP_REGULAR_EXPRESSION_MATCHED"]]' >"$work/skipped"
  seconds="$(xmllint --xpath 'string(/testsuite/@time)' "$xml" 2>/dev/null)"
elif [ -e "$xml" ]; then
  echo "ctest_counts.sh: $xml is no readable JUnit XML" >&2
fi

# Each listed test once: of the tests of one name, as many count as passed as the XML holds
# passed, then as skipped as it holds skipped; the rest failed. Tests held beyond those
# listed are another run's: failed.
read -r passed failed skipped < <(awk '
  FILENAME == ARGV[1] { if ($0 != "") listed[$0]++; next }
  FILENAME == ARGV[2] { if ($0 != "") held[$0]++; next }
  FILENAME == ARGV[3] { if ($0 != "") ok[$0]++; next }
  FILENAME == ARGV[4] { if ($0 != "") skip[$0]++; next }
  FILENAME == ARGV[5] { if ($0 != "") must_run[$0] = 1; next }
  function min(a, b) { return a < b ? a : b }
  END {
    for (n in listed) {
      p = min(listed[n], ok[n] + 0)
      s = (n in must_run) ? 0 : min(listed[n] - p, skip[n] + 0)
      passed += p; skipped += s; failed += listed[n] - p - s
    }
    for (n in held) if (held[n] > listed[n] + 0) failed += held[n] - listed[n]
    print passed + 0, failed + 0, skipped + 0
  }' "$work/listed" "$work/held" "$work/passed" "$work/skipped" "$work/needs32")
echo "$passed $failed $skipped ${seconds:-0}"
[ "$failed" -eq 0 ]
