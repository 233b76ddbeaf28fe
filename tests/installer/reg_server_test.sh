#!/usr/bin/env bash
# reg_server_test.sh - reg_server.exe, through which the installer tests read and write the
# registry, answers as reg.exe does: values of each type, both registry views, missing
# values and keys, a deleted key with what was below it; and it refuses what it cannot
# read. Runs in a fresh 64-bit Wine prefix of its own (no 32-bit programs needed).
#   reg_server_test.sh WORK_DIR REG_SERVER_EXE
set -uo pipefail
work="$1" server="$2"
rm -rf "$work"; mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER=/usr/lib/wine/wine64
unset WINEARCH
WINE="$WINELOADER" WINESERVER=/usr/lib/wine/wineserver
[ -f "$server" ] || { echo "no $server"; exit 1; }
"$WINE" wineboot -i >/dev/null 2>&1 </dev/null
"$WINESERVER" -w
"$WINESERVER" -p
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

mkfifo "$work/reg.in" "$work/reg.out"
"$WINE" "$server" <"$work/reg.in" >"$work/reg.out" 2>/dev/null &
exec {reg_in}>"$work/reg.in" {reg_out}<"$work/reg.out"
request() {
  local IFS=$'\t' answer
  printf '%s\n' "$*" >&"$reg_in"
  IFS= read -r -t 300 answer <&"$reg_out" || answer="<no answer>"
  printf '%s' "${answer%$'\r'}"
}
view_args() { [ -n "${1:-}" ] && printf '/reg:%s' "$1"; }
# What reg.exe's query shows for a value: "TYPE DATA", or <missing>.
reg_exe_get() { # KEY NAME [VIEW]
  local out line
  out="$("$WINE" reg query "$1" /v "$2" $(view_args "${3:-}") 2>/dev/null | tr -d '\r')"
  while IFS= read -r line; do
    case "$line" in
      "    $2    "*)
        line="${line#    "$2"    }"
        local type="${line%%    *}" data=""
        [ "$line" != "$type" ] && data="${line#*    }"
        printf '%s %s' "$type" "$data"; return ;;
    esac
  done <<< "$out"
  printf '<missing>'
}

failures=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else failures=$((failures + 1)); echo "FAIL $1: got [$2], expected [$3]"; fi; }
IIS='HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters'
S='HKLM\SOFTWARE\Felmo\Velmorin\Parameters'
# Written through the server, read back by reg.exe and by the server.
writes=(
  # view | key | name | type | data | what reg.exe shows
  "|$IIS|Filter DLLs|REG_SZ|C:\\Other\\A.dll, c:\\X\\B.DLL|REG_SZ C:\\Other\\A.dll, c:\\X\\B.DLL"
  "|$IIS|Empty|REG_SZ||REG_SZ "
  "|$IIS|Number|REG_DWORD|7|REG_DWORD 0x7"
  "32|$S|DefaultLoadFiles|REG_SZ|a.htm;b.htm|REG_SZ a.htm;b.htm"
  "64|$S|LogFile|REG_EXPAND_SZ|%SystemDrive%\\x y\\v.log|REG_EXPAND_SZ %SystemDrive%\\x y\\v.log"
)
for row in "${writes[@]}"; do
  IFS='|' read -r view key name type data shown <<< "$row"
  check "set $name ($type, view '${view}')" "$(request set "$view" "$key" "$name" "$type" "$data")" ok
  check "reg.exe reads $name" "$(reg_exe_get "$key" "$name" "$view")" "$shown"
  check "the server reads $name" "$(request get "$view" "$key" "$name")" "$shown"
done
# Written by reg.exe, read by the server in each view.
"$WINE" reg add "$S" /v Other /t REG_EXPAND_SZ /d '%SystemDrive%\q' /f /reg:32 >/dev/null 2>&1
reads=(
  # view | key | name | expected
  "32|$S|Other|REG_EXPAND_SZ %SystemDrive%\\q"
  "64|$S|Other|<missing>"
  "|$S|Other|<missing>"
  "|$S|LogFile|REG_EXPAND_SZ %SystemDrive%\\x y\\v.log"
  "|$IIS|No such value|<missing>"
  "|HKLM\\SOFTWARE\\No\\Such\\Key|x|<missing>"
)
for row in "${reads[@]}"; do
  IFS='|' read -r view key name expected <<< "$row"
  check "get $name in view '$view' of $key" "$(request get "$view" "$key" "$name")" "$expected"
done
exists=(
  # view | key | expected
  "|$IIS|yes"
  "32|$S|yes"
  "64|$S|yes"
  "|HKLM\\SOFTWARE\\Felmo\\Velmorin\\Nothing|no"
  "|HKLM\\NoSuch|no"
)
for row in "${exists[@]}"; do
  IFS='|' read -r view key expected <<< "$row"
  check "exists: view '$view' of $key" "$(request exists "$view" "$key")" "$expected"
done
check "delete a key with a key below it" "$(request delete "" 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC')" ok
check "reg.exe finds it gone" "$(reg_exe_get "$IIS" 'Filter DLLs')" "<missing>"
check "delete it again" "$(request delete "" 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC')" missing
check "a key right below a root is never deleted" "$(request delete "" 'HKLM\SOFTWARE')" "error request"
check "an unknown request" "$(request frob x)" "error request"
check "an unknown type" "$(request set "" "$IIS" v REG_BINARY 00)" "error 87"
check "it still answers" "$(request exists "" 'HKLM\SOFTWARE')" yes
exec {reg_in}>&-
[ "$failures" = 0 ] || { echo "FAIL: $failures checks"; exit 1; }
echo "OK: reg_server.exe answers as reg.exe does"
