#!/usr/bin/env bash
# winrun.sh - runs one of our Windows programs (i686 or x86_64) under the project's Wine
# prefix.
#   scripts/winrun.sh [--drive X: DIR] PROGRAM.exe [ARGS...]
#   scripts/winrun.sh --sweep        (only removes what killed runs left behind)
# --drive maps a drive letter of the prefix to DIR and starts the program there, so the
# root-relative paths of the plug-in ("\status.txt", "\download\") land in DIR. The
# environment variable WINRUN_DRIVE=X: does the same with a fresh temporary folder (used by
# CTest), removed afterwards unless WINRUN_KEEP=1.
#
# Drive letters are taken, never shared: the letter asked for when it is free, else the
# next free one (D: to Y:), claimed atomically by creating its link in dosdevices; the
# program learns its drive from its current directory. The link points into an owner
# folder named after this script's process id, so a link or folder whose owner is gone
# (a killed run) is removed by the next winrun.sh; an ending run removes its own, on
# Ctrl-C and kill too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

devices="$WINEPREFIX/dosdevices"
owners="${TMPDIR:-/tmp}"
LETTERS=(d e f g h i j k l m n o p q r s t u v w x y)

# The owner's process id of a link target ".../winrun.PID.XXXXXX/drive", or nothing.
owner_pid() { sed -n 's|.*/winrun\.\([0-9][0-9]*\)\.[A-Za-z0-9]*/drive$|\1|p' <<<"$1"; }

# Whether process PID still runs (a zombie, killed but not yet reaped, does not).
running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }

# Removes drive links and owner folders of runs that have ended, and dangling links.
sweep() {
  local l link target pid dir
  for l in "${LETTERS[@]}"; do
    link="$devices/$l:"
    [ -L "$link" ] || continue
    # Another program's run may end and take its link away meanwhile: nothing to sweep then
    # (under set -e a failed readlink would end this run, silently, before its program).
    target="$(readlink "$link")" || continue
    pid="$(owner_pid "$target")"
    if [ -n "$pid" ]; then
      running "$pid" || rm -f "$link"
    elif [ ! -e "$link" ]; then
      rm -f "$link"
    fi
  done
  for dir in "$owners"/winrun.[0-9]*.*; do
    [ -d "$dir" ] || continue
    pid="$(owner_pid "$dir/drive")"
    [ -n "$pid" ] && ! running "$pid" && { rm -rf "$dir" || true; }
  done
  return 0
}

if [ "${1:-}" = "--sweep" ]; then
  [ -d "$devices" ] && sweep
  exit 0
fi

drive="" ; dir=""
if [ "${1:-}" = "--drive" ]; then drive="$2"; dir="$3"; shift 3; fi
if [ -z "$drive" ] && [ -n "${WINRUN_DRIVE:-}" ]; then drive="$WINRUN_DRIVE"; fi
[ $# -ge 1 ] || { echo "usage: winrun.sh [--drive X: DIR] PROGRAM [ARGS...] | --sweep" >&2; exit 2; }

prog="$1"; shift
case "$prog" in /*) ;; *) [ -e "$prog" ] && prog="$(pwd)/$prog" ;; esac

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"; "$WINE" wineboot -i >/dev/null 2>&1 </dev/null; "$WINESERVER" -w
fi

owner="" link="" child=""
cleanup() {
  [ -n "$link" ] && rm -f "$link"
  if [ -n "$owner" ]; then
    if [ "${WINRUN_KEEP:-0}" = 1 ] && [ -d "$owner/drive" ] && [ ! -L "$owner/drive" ]; then
      echo "winrun: kept the drive's folder $owner/drive" >&2
    else
      rm -rf "$owner"
    fi
  fi
  return 0
}
# On Ctrl-C or kill: end the program, then clean up (the EXIT trap).
stop() { [ -n "$child" ] && kill "$child" 2>/dev/null; wait 2>/dev/null; exit "$1"; }
trap cleanup EXIT
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP

if [ -n "$drive" ]; then
  sweep
  owner="$(mktemp -d "$owners/winrun.$$.XXXXXX")"
  if [ -n "$dir" ]; then
    mkdir -p "$dir"
    ln -s "$(cd "$dir" && pwd)" "$owner/drive"
  else
    mkdir "$owner/drive"
  fi
  want="$(echo "${drive%:}" | tr 'A-Z' 'a-z')"
  start=0
  for i in "${!LETTERS[@]}"; do [ "${LETTERS[$i]}" = "$want" ] && start=$i; done
  for ((n = 0; n < ${#LETTERS[@]}; n++)); do
    l="${LETTERS[$(((start + n) % ${#LETTERS[@]}))]}"
    # -T: a taken letter (a link to a folder) fails, instead of getting a link inside it.
    if ln -sT "$owner/drive" "$devices/$l:" 2>/dev/null; then link="$devices/$l:"; break; fi
  done
  [ -n "$link" ] || { echo "winrun: no free drive letter in $devices" >&2; exit 3; }
  cd "$owner/drive/"
fi

rc=0
"$WINE" "$prog" "$@" <&0 &
child=$!
wait "$child" || rc=$?
child=""
exit $rc
