#!/usr/bin/env bash
# run_core_bench.sh - the core as WebAssembly (node) against the core built natively (clang
# -O2, the same optimisation as the module), in the same run: reading the entries of a
# 100,000-line list and making the Batch Download Window of a 100,000-link listing. Prints
# each side's best of 7 rounds and the ratio WebAssembly / native; the goal is 2x or less.
# The wrapper's figures (JS values made from the results) are printed beside them.
#   bench/core_wasm/run_core_bench.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"

here="$REPO_ROOT/bench/core_wasm"
out="$BUILD_ROOT/bench_core"
mkdir -p "$out"
"$REPO_ROOT/scripts/build_wasm.sh" >/dev/null
mapfile -t sources < <(cd "$REPO_ROOT" && LC_ALL=C ls core/*.cpp)
(cd "$REPO_ROOT" && clang++ -std=c++17 -O2 -Icore -Iplatform/portable "${sources[@]}" \
  platform/portable/ascii_case.cpp platform/portable/device_names.cpp "$here/core_bench.cpp" \
  -o "$out/core_bench")

native="$("$out/core_bench")"
wasm="$(node "$here/core_bench.js" "$BUILD_ROOT/wasm")"
figure() { awk -v task="$2" '$1 == task { print $'"$3"' }' <<<"$1"; }
printf '%-26s %12s %12s %8s\n' task "native ms" "wasm ms" ratio
status=0
for task in entries page; do
  n="$(figure "$native" "$task" 2)"; w="$(figure "$wasm" "$task" 2)"
  nc="$(figure "$native" "$task" 3)"; wc="$(figure "$wasm" "$task" 3)"
  [ "$nc" = "$wc" ] || { echo "run_core_bench: $task differs: native $nc, wasm $wc" >&2; status=1; }
  ww="$(figure "$wasm" "$task-wrapper" 2)"
  printf '%-26s %12s %12s %7.2fx\n' "$task (core)" "$n" "$w" "$(echo "$w / $n" | bc -l)"
  printf '%-26s %12s %12s %7.2fx\n' "$task (through wrapper)" "$n" "$ww" "$(echo "$ww / $n" | bc -l)"
done
echo "goal: core ratio 2x or less (100,000 entries; 100,000 links)"
exit $status
