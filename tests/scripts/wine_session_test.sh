#!/usr/bin/env bash
# wine_session_test.sh - scripts/wine_session.sh stop ends only the session that start
# began: a wineserver someone else started keeps running, a session stopped by a process
# other than its starter (while that one runs) keeps running, and a session stopped by its
# starter ends. Works in a prefix of its own, a hard-linked copy of the project's prefix
# (Wine replaces the files it writes, so the original is never changed), so the session of
# the suite around it is never touched.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
session="$REPO_ROOT/scripts/wine_session.sh"
fails=0
checks=0   # a run that tested nothing is no pass
check() { checks=$((checks + 1)); if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fails=$((fails + 1)); fi; }

[ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL no Wine prefix at $WINEPREFIX (scripts/setup.sh)"; exit 1; }
scratch="$(mktemp -d "$BUILD_ROOT/wine-session-test.XXXXXX")"
cp -al "$WINEPREFIX" "$scratch/prefix"
rm -f "$scratch/prefix/wineserver" "$scratch/prefix/velmorin-session"
export VELMORIN_WINEPREFIX="$scratch/prefix" WINEPREFIX="$scratch/prefix"
cleanup() { "$WINESERVER" -k >/dev/null 2>&1; "$WINESERVER" -w >/dev/null 2>&1; rm -rf "$scratch"; }
trap cleanup EXIT
server() { "$session" status | sed -n 's/^wineserver \([0-9]*\),.*/\1/p'; }
# The server once it shows (wineserver -p may return before the server holds its lock).
started_server() {
  local pid tries=0
  until pid="$(server)"; [ -n "$pid" ] || [ "$tries" -ge 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  echo "$pid"
}

# 1. A wineserver started by someone else: start uses it, stop leaves it running.
"$WINESERVER" -p
foreign="$(started_server)"
check "the other wineserver is found" "$([ -n "$foreign" ] && echo yes)" "yes"
"$session" start >/dev/null
"$session" stop
check "stop leaves a wineserver it did not start" "$(server)" "$foreign"
"$WINESERVER" -k; "$WINESERVER" -w
check "the other wineserver ended by its owner" "$(server)" ""

# 2. A session started by another process that still runs: stop from here leaves it; its
#    starter's own stop ends it.
mkfifo "$scratch/started" "$scratch/go"
bash -c '"$1" start >/dev/null; echo started >"$2"; read -r _ <"$3"; "$1" stop' _ \
  "$session" "$scratch/started" "$scratch/go" &
starter=$!
read -r _ <"$scratch/started"
own="$(server)"
check "the starter's session runs" "$([ -n "$own" ] && echo yes)" "yes"
"$session" stop 2>/dev/null
check "stop by another process leaves the starter's session" "$(server)" "$own"
echo go >"$scratch/go"
wait "$starter"
check "stop by the starter ends its session" "$(server)" ""

# 3. A session whose starter has ended (a killed run): the next stop ends it.
bash -c '"$1" start >/dev/null; exit 0' _ "$session"   # not exec'd: the starter ends
check "a session outlives its starter" "$([ -n "$(server)" ] && echo yes)" "yes"
"$session" stop
check "stop ends a session whose starter has ended" "$(server)" ""

[ "$checks" -gt 0 ] || { echo "FAIL: no check ran"; exit 1; }
[ "$fails" = 0 ] && echo "OK: wine_session.sh stop ends only the session it started"
exit $((fails > 0))
