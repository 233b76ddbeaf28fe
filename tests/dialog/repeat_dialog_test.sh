#!/usr/bin/env bash
# repeat_dialog_test.sh - runs a dialog test program many times in a row on a virtual
# display and counts the runs that failed, with the failed test cases, to show whether a
# race is left in the tests that drive VelmorinCfg through its windows.
#   tests/dialog/repeat_dialog_test.sh RUNS PROGRAM.exe [gtest options...]
# Uses the prefix of scripts/env.sh (VELMORIN_WINEPREFIX chooses another, which keeps
# these runs apart from other work in the project's prefix) with one wineserver for all
# runs; needs a display (run it under xvfb-run).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
runs="$1" prog="$2"; shift 2
[ -f "$prog" ] || { echo "repeat_dialog_test: no program $prog" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/repeat-dialog.XXXXXX")"
trap '"$REPO_ROOT/scripts/wine_session.sh" stop; rm -rf "$work"' EXIT
"$REPO_ROOT/scripts/wine_session.sh" start >/dev/null
failed=0
for i in $(seq 1 "$runs"); do
  if "$REPO_ROOT/scripts/winrun.sh" "$prog" --gtest_color=no "$@" >"$work/run.txt" 2>&1; then
    result=passed
  else
    failed=$((failed + 1))
    result="FAILED: $(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_.]*\) (.*/\1/p' "$work/run.txt" | sort -u | tr '\n' ' ')"
    grep -A3 ': Failure$' "$work/run.txt" | sed 's/^/    /' | head -20
  fi
  echo "run $i/$runs: $result"
done
echo "repeat_dialog_test: $(basename "$prog"): $failed of $runs runs failed"
