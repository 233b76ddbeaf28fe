#!/usr/bin/env bash
# test.sh - the whole test command: installs what is missing (scripts/setup.sh: packages,
# wine32, the Wine prefix), checks first whether this machine can run 32-bit programs,
# builds both builds (i686: the shipped kit, x86_64: the kit's x64\ folder; each with its
# tests, hosts and benchmarks), packs the kit into build/kit/ and build/velmorin-kit.zip,
# then runs the i686 suite and the x86_64 suite on a virtual display, each with ctest -j2,
# then the native sanitizer build's table tests and a short run of every fuzz target
# (scripts/test_native.sh), and ends with one summary line for all of them.
#   scripts/test.sh [ctest options, e.g. -R NAME]
# On a machine that cannot run 32-bit programs the check names what is missing and how to
# fix it; the i686 tests are then reported as not run (never as passed), the x86_64 suite
# runs alone, and the exit code is 1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$REPO_ROOT/scripts/setup.sh"
echo "==== 32-bit check"
suites=(i686 x64)
if ! "$REPO_ROOT/scripts/check_32bit.sh"; then
  suites=(--not-run i686 x64)
fi
"$REPO_ROOT/scripts/build.sh" all
"$REPO_ROOT/scripts/pack_kit.sh"

status=0
xvfb-run -a -s "-screen 0 1024x768x24" "$REPO_ROOT/scripts/run_suites.sh" "${suites[@]}" -- "$@" \
  | tee "$BUILD_ROOT/suites-summary.log" || status=1

echo
echo "==== native sanitizer build and fuzz targets"
"$REPO_ROOT/scripts/test_native.sh" | tee "$BUILD_ROOT/native-summary.log" || status=1

# One closing line over everything that ran: the last line of each part counts its tests
# ("N passed, N failed"); a part without one failed to report.
passed=0 failed=0
for log in "$BUILD_ROOT/suites-summary.log" "$BUILD_ROOT/native-summary.log"; do
  line="$(sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$log" | tail -1)"
  [ -n "$line" ] || { status=1; continue; }
  passed=$((passed + ${line% *})) failed=$((failed + ${line#* }))
done
[ "$failed" = 0 ] || status=1
echo
echo "all: $passed passed, $failed failed"
exit "$status"
