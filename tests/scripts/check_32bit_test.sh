#!/usr/bin/env bash
# check_32bit_test.sh - scripts/check_32bit.sh on machines that lack a piece: each missing
# piece is named with its fix, the check fails, and it says the i686 tests do not run.
# The pieces are taken away through the check's own environment variables (a probe that
# the kernel refuses, a package name that is not installed, a prefix without syswow64).
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/check32-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Prefixes: none, one made without wine32 (empty syswow64), one with it.
mkdir -p "$work/empty/drive_c/windows/syswow64" "$work/full/drive_c/windows/syswow64"
touch "$work/empty/system.reg" "$work/full/system.reg" "$work/full/drive_c/windows/syswow64/kernel32.dll"
printf 'not a program' >"$work/refused"; chmod +x "$work/refused"
ok_probe=/bin/true ok_package=coreutils ok_loader=/bin/true

failures=0 cases=0
# case; probe; package; loader; prefix; pieces missing; expected texts, separated by "|"
while IFS=';' read -r name probe package loader prefix want expected; do
  out="$(CHECK32_PROBE="$probe" CHECK32_PACKAGE="$package" CHECK32_LOADER="$loader" \
         VELMORIN_WINEPREFIX="$work/$prefix" bash "$repo/scripts/check_32bit.sh" 2>&1)"
  rc=$?
  cases=$((cases + 1))
  bad=""
  [ "$rc" = 1 ] || bad="exit code $rc, not 1"
  IFS='|' read -ra texts <<<"$expected|the i686 tests do not run here"
  for t in "${texts[@]}"; do
    grep -qF -- "$t" <<<"$out" || bad="$bad; no '$t'"
  done
  [ "$(grep -c 'MISSING:' <<<"$out")" = "$want" ] || bad="$bad; not exactly $want missing pieces named"
  if [ -n "$bad" ]; then
    failures=$((failures + 1)); echo "FAIL $name: ${bad#; }"; echo "$out" | sed 's/^/    /'
  else
    echo "ok   $name"
  fi
done <<CASES
no IA32 emulation;$work/refused;$ok_package;$ok_loader;full;1;no IA32 emulation|CONFIG_IA32_EMULATION=y
no wine32;$ok_probe;wine32-not-installed:i386;$ok_loader;full;1;wine32-not-installed:i386 is not installed|dpkg --add-architecture i386
no 32-bit loader;$ok_probe;$ok_package;$work/no-loader;full;1;$work/no-loader is missing|apt-get install wine32:i386
prefix without syswow64;$ok_probe;$ok_package;$ok_loader;empty;1;has no 32-bit system folder|scripts/setup.sh repairs it
no prefix;$ok_probe;$ok_package;$ok_loader;none;1;no Wine prefix|scripts/setup.sh creates it
nothing there;$work/refused;wine32-not-installed:i386;$work/no-loader;empty;3;no IA32 emulation|is not installed|has no 32-bit system folder
CASES

# --no-prefix asks only for what a test with a prefix of its own needs: the kernel and wine32;
# --kernel only whether the kernel runs 32-bit programs at all.
while IFS=';' read -r option name probe package prefix want_rc; do
  CHECK32_PROBE="$probe" CHECK32_PACKAGE="$package" CHECK32_LOADER="$ok_loader" \
    VELMORIN_WINEPREFIX="$work/$prefix" bash "$repo/scripts/check_32bit.sh" --quiet "$option" >/dev/null 2>&1
  rc=$?
  cases=$((cases + 1))
  if [ "$rc" = "$want_rc" ]; then echo "ok   $option, $name"
  else failures=$((failures + 1)); echo "FAIL $option, $name: exit code $rc, not $want_rc"; fi
done <<CASES
--no-prefix;no prefix at all;$ok_probe;$ok_package;none;0
--no-prefix;prefix without syswow64;$ok_probe;$ok_package;empty;0
--no-prefix;no IA32 emulation;$work/refused;$ok_package;full;1
--no-prefix;no wine32;$ok_probe;wine32-not-installed:i386;full;1
--kernel;no wine32 and no prefix;$ok_probe;wine32-not-installed:i386;none;0
--kernel;no IA32 emulation;$work/refused;$ok_package;full;1
CASES
# A run that tested nothing is no pass: the cases of both tables ran.
[ "$cases" -gt 0 ] || { echo "FAIL: no case ran"; exit 1; }
[ "$failures" = 0 ] || { echo "FAIL: $failures cases"; exit 1; }
echo "OK: the 32-bit check names each missing piece and its fix"
