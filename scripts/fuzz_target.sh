#!/usr/bin/env bash
# fuzz_target.sh - runs one fuzz target with the project's limits, for the test command (a
# fixed number of inputs from a fixed seed, see native/CMakeLists.txt) and for
# scripts/fuzz.sh (random exploration for a time):
#   scripts/fuzz_target.sh [--repeatable] FUZZER SEEDS WORK FINDINGS LOG [libFuzzer options...]
# The target starts from WORK (what earlier runs found; new inputs are added there) and
# SEEDS (fuzz/corpus/<target>/, never written); an input that crashes or breaks a promise
# is kept in FINDINGS, the fuzzer's report goes to LOG, ended by a line "fuzz_target: exit
# code N". On failure the end of the report is printed. Exit code that of the fuzzer: 0
# when nothing was found.
# --repeatable: the same SEEDS and options (with -seed=N -runs=N) give the same run each
# time. WORK and FINDINGS are emptied first, and the fuzzer does not take words from the
# comparisons it watched (-use_cmp=0): their operands include pointers, which move with the
# address space layout and the environment, so the mutations they feed would differ from
# run to run.
set -uo pipefail
repeatable=0
[ "${1:-}" = --repeatable ] && { repeatable=1; shift; }
[ $# -ge 5 ] || { echo "usage: scripts/fuzz_target.sh [--repeatable] FUZZER SEEDS WORK FINDINGS LOG [options]" >&2; exit 2; }
fuzzer="$1" seeds="$2" work="$3" findings="$4" log="$5"; shift 5

if [ "$repeatable" = 1 ]; then
  rm -rf "$work" "$findings"
  set -- -use_cmp=0 "$@"
fi
mkdir -p "$work" "$findings" "$(dirname "$log")"
# -reload=0: the work folder is read once, at the start; nothing else writes to it.
"$fuzzer" "$work" "$seeds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -reload=0 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$@" >"$log" 2>&1
rc=$?
echo "fuzz_target: exit code $rc" >>"$log"   # the last line, read by the reports
if [ "$rc" != 0 ]; then
  echo "fuzz_target: $(basename "$fuzzer") exit code $rc; the end of $log:"
  tail -40 "$log"
fi
exit "$rc"
