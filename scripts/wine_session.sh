#!/usr/bin/env bash
# wine_session.sh - one Wine session for a whole test run in the project's prefix:
#   scripts/wine_session.sh start   - a wineserver that stays, and Wine's own services
#                                      (services.exe, winedevice, rpcss...) started now
#   scripts/wine_session.sh stop    - ends the session: the wineserver and every program
#                                      of this prefix
# Why: each test program otherwise starts a wineserver and the services anew (about 2 s),
# and those services would inherit the standard output of the test that happened to start
# them, so CTest would wait for that test until the last program of the run had ended.
# Started here, with their output on /dev/null, they belong to no test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
case "${1:-}" in
  start)
    "$WINESERVER" -p
    (cd / && "$WINE" cmd /c exit) </dev/null >/dev/null 2>&1 || true
    echo "wine session: $WINEPREFIX"
    ;;
  stop)
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    ;;
  *) echo "usage: scripts/wine_session.sh start|stop" >&2; exit 2 ;;
esac
