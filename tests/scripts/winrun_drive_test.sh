#!/usr/bin/env bash
# winrun_drive_test.sh - scripts/winrun.sh gives each program a drive of its own: the
# letter asked for while it is free, the next free one while another run holds it; a run
# ended by TERM removes its link and folder at once; a run killed outright (kill -9) leaves
# them to the next winrun.sh, which removes them; a link that goes while a sweep looks at it
# ends nothing. Runs Wine's cmd.exe under the prefix.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
winrun="$REPO_ROOT/scripts/winrun.sh"
devices="$WINEPREFIX/dosdevices"
fails=0
checks=0   # a run that tested nothing is no pass
check() { checks=$((checks + 1)); if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fails=$((fails + 1)); fi; }
drive_of() { tr -d '\r' | sed -n 's/^\([A-Z]:\)\\.*/\1/p' | head -1; }
owner_of() { readlink "$devices/$1" 2>/dev/null | sed -n 's|/drive$||p'; }
# A letter nobody else asks for, so the cases below see only their own runs.
want=k

# 1. A run holding K: (cmd waits on ping); a second run asking for K: gets another letter.
WINRUN_DRIVE=$want: "$winrun" cmd /c "cd & ping -n 20 127.0.0.1 >nul" >"${TMPDIR:-/tmp}/winrun-test.$$" 2>&1 &
holder=$!
for _ in $(seq 1 300); do grep -q ':' "${TMPDIR:-/tmp}/winrun-test.$$" 2>/dev/null && break; sleep 0.1; done
check "first run gets the letter asked for" "$(drive_of <"${TMPDIR:-/tmp}/winrun-test.$$")" "K:"
second="$(WINRUN_DRIVE=$want: "$winrun" cmd /c cd | drive_of)"
[ -n "$second" ] && [ "$second" != "K:" ] && [ "$second" != "Z:" ] && second=other
check "second run asking for K: gets a free letter of its own" "$second" "other"

# 2. kill -9: the link and the folder stay until the next winrun.sh.
owner="$(owner_of "$want:")"
kill -9 "$holder"; wait "$holder" 2>/dev/null
check "after kill -9 the link is still there" "$([ -L "$devices/$want:" ] && echo yes)" "yes"
"$winrun" --sweep
check "the next winrun.sh removes the link" "$([ -L "$devices/$want:" ] && echo yes || echo no)" "no"
check "and the folder" "$([ -n "$owner" ] && [ -e "$owner" ] && echo yes || echo no)" "no"
rm -f "${TMPDIR:-/tmp}/winrun-test.$$"

# 3. TERM: the run removes both itself.
WINRUN_DRIVE=$want: "$winrun" cmd /c "cd & ping -n 20 127.0.0.1 >nul" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 300); do [ -L "$devices/$want:" ] && break; sleep 0.1; done
owner="$(owner_of "$want:")"
kill -TERM "$holder"; wait "$holder" 2>/dev/null
check "after TERM the link is gone" "$([ -L "$devices/$want:" ] && echo yes || echo no)" "no"
check "and the folder" "$([ -n "$owner" ] && [ -e "$owner" ] && echo yes || echo no)" "no"

# 4. Links that other runs take away while a sweep looks at them (runs ending side by side)
#    never end the sweeping run: in a scratch prefix of its own, one link made and removed
#    over and over while --sweep runs 200 times. (A sweep that ended there took its program's
#    run with it, silently.)
scratch="$(mktemp -d)"
mkdir -p "$scratch/dosdevices"
touch "$scratch/system.reg"
( while [ ! -e "$scratch/stop" ]; do ln -sfn / "$scratch/dosdevices/q:"; rm -f "$scratch/dosdevices/q:"; done ) &
churn=$!
ended=0
for _ in $(seq 1 200); do
  VELMORIN_WINEPREFIX="$scratch" WINEPREFIX="$scratch" "$winrun" --sweep || ended=$((ended + 1))
done
touch "$scratch/stop"; wait "$churn"; rm -rf "$scratch"
check "a sweep never ends its run when a link goes meanwhile (failed sweeps of 200)" "$ended" "0"

[ "$fails" = 0 ] || { echo "FAIL: $fails checks"; exit 1; }
[ "$checks" -gt 0 ] || { echo "FAIL: no check ran"; exit 1; }
echo "OK: drives are taken alone and cleaned up after ended and killed runs"
