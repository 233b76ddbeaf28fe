#!/usr/bin/env bash
# wine_session.sh - one Wine session for a whole test run in the project's prefix:
#   scripts/wine_session.sh start   - a wineserver that stays, and Wine's own services
#                                      (services.exe, winedevice, rpcss...) started now
#   scripts/wine_session.sh stop    - ends the session this script started: that
#                                      wineserver and every program of this prefix
#   scripts/wine_session.sh status  - the prefix's wineserver, and whether a session of
#                                      this script started it
# Why: each test program otherwise starts a wineserver and the services anew (about 2 s),
# and those services would inherit the standard output of the test that happened to start
# them, so CTest would wait for that test until the last program of the run had ended.
# Started here, with their output on /dev/null, they belong to no test.
#
# A session belongs to the process that ran "start" (the caller). When the prefix's
# wineserver already runs (someone else's session, a demo, a developer's own Wine program),
# "start" uses it and "stop" leaves it alone. "stop" ends a session only when it is called by
# the process that started it, or when that process has ended; so a script that starts and
# stops a session inside someone else's run ends nothing. Nothing outside this prefix is
# touched: the server is told to end through its own prefix (wineserver -k), never found by
# its name.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# "SERVER_PID STARTER_PID" of the session this script started in this prefix ("-" for a
# server whose process was not found).
SESSION_FILE="$WINEPREFIX/velmorin-session"

# Prints the process id of this prefix's wineserver, nothing when none runs. The server
# holds a file lock in its own folder, which Wine names after the prefix's device and inode
# ("server-<dev>-<inode>", hexadecimal) and which is the server's working directory.
server_pid() {
  [ -d "$WINEPREFIX" ] || return 0
  local want pid
  want="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  for pid in $(awk '$2 == "POSIX" { print $5 }' /proc/locks | sort -u); do
    if [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$want" ]; then
      echo "$pid"
      return 0
    fi
  done
}

# Prints the process id of this prefix's wineserver once it holds its lock, waiting for
# that (up to 10 s): a server just started may not have taken it yet when its starter
# returns. Nothing when none shows.
await_server_pid() {
  local pid tries=0
  until pid="$(server_pid)"; [ -n "$pid" ] || [ "$tries" -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "$pid"
}

# Whether process PID still runs (a zombie, ended but not yet reaped, does not).
running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }

case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    rc=0
    "$WINESERVER" -p || rc=$?
    case "$rc" in
      0) pid="$(await_server_pid)"
         echo "${pid:--} $PPID" >"$SESSION_FILE"   # "-": its process was not found
         joined="" ;;
      2) joined=" (its wineserver ran already and stays when this session stops)" ;; # another's
      *) echo "wine session: wineserver -p failed with exit code $rc" >&2; exit "$rc" ;;
    esac
    (cd / && "$WINE" cmd /c exit) </dev/null >/dev/null 2>&1 || true
    echo "wine session: $WINEPREFIX$joined"
    ;;
  stop)
    [ -f "$SESSION_FILE" ] || exit 0      # no session of this script: not ours to end
    read -r server starter <"$SESSION_FILE" || true
    # The caller is the parent, or this very process when the caller's shell ran this
    # script as its last command (exec).
    if [ -n "${starter:-}" ] && [ "$starter" != "$PPID" ] && [ "$starter" != "$$" ] &&
       running "$starter"; then
      echo "wine session: left running for process $starter, which started it" >&2
      exit 0
    fi
    rm -f "$SESSION_FILE"
    # A server that ended meanwhile may have been followed by another one (not ours).
    [ "${server:--}" = - ] || [ "$(server_pid)" = "$server" ] || exit 0
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    ;;
  status)
    pid="$(server_pid)"
    if [ -z "$pid" ]; then
      echo "no wineserver"
    elif [ -f "$SESSION_FILE" ] && [ "$(cut -d' ' -f1 "$SESSION_FILE")" = "$pid" ]; then
      echo "wineserver $pid, session started by process $(cut -d' ' -f2 "$SESSION_FILE")"
    else
      echo "wineserver $pid, not started by this script"
    fi
    ;;
  *) echo "usage: scripts/wine_session.sh start|stop|status" >&2; exit 2 ;;
esac
