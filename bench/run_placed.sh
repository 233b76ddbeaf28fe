#!/usr/bin/env bash
# run_placed.sh - runs one Wine benchmark program twice, with its wineserver on the same core
# as the program and then on the other core, each run headed by the conditions it ran under.
#   bench/run_placed.sh PROGRAM.exe [ARGS...]
# Why: every Wine file or window call is a round trip to the wineserver. On two cores such a
# trip costs about 13 times more when the program and the server sit on different cores
# (seen here: about 105 us against 8 us; an open-append-close of a small file 0.5 ms against
# 0.08 ms), so a figure taken without saying where the server ran is not comparable with
# another. Each benchmark prints its own ratio to the floor it measures in the same run; this
# script only places the processes and says how.
# Needs two cores and a prefix whose wineserver is not running (nothing else uses it: run
# on a quiet machine). The server is started pinned for each run and stopped through this
# prefix (wineserver -k), never by its name.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"

[ $# -ge 1 ] || { echo "usage: bench/run_placed.sh PROGRAM.exe [ARGS...]" >&2; exit 2; }
cores="$(nproc)"
if [ "$cores" -lt 2 ]; then
  echo "run_placed: $cores core: the server can sit on no other core; run the benchmark directly" >&2
  exit 2
fi
if [ -n "$("$REPO_ROOT/scripts/wine_session.sh" status 2>/dev/null | grep -v 'no wineserver' || true)" ]; then
  echo "run_placed: the wineserver of $WINEPREFIX is running; stop what uses it first" >&2
  exit 1
fi

status=0
for placement in "same core (server on core 0)|0" "other core (server on core 1)|1"; do
  label="${placement%|*}" server_core="${placement#*|}"
  echo
  echo "==== $(basename "$1"): wineserver on the $label"
  echo "conditions: program on core 0, wineserver on core $server_core; $cores cores;" \
       "load average $(cut -d' ' -f1-3 /proc/loadavg); $("$WINE" --version 2>/dev/null)"
  taskset -c "$server_core" "$WINESERVER" -p
  taskset -c 0 "$REPO_ROOT/scripts/winrun.sh" "$@" || status=1
  "$WINESERVER" -k || true
  "$WINESERVER" -w || true
done
exit "$status"
