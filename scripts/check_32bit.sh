#!/usr/bin/env bash
# check_32bit.sh - can this machine run the shipped 32-bit (i686) kit under Wine? Checks,
# in order, what a 32-bit Windows program needs here and names each missing piece with
# its fix:
#   1. the kernel runs 32-bit x86 programs (IA32 emulation);
#   2. Debian's wine32:i386 is installed (Wine's 32-bit loader and Windows DLLs);
#   3. the project's Wine prefix has a populated syswow64 (a prefix made before wine32 was
#      installed has an empty one);
#   4. a 32-bit Windows program of Wine starts in that prefix and ends well.
# Exit code 0 when all hold; 1 (with the reasons on standard output) when any is missing.
#   scripts/check_32bit.sh [--quiet] [--no-prefix | --kernel]
# --no-prefix checks only 1 and 2: what a test that makes a Wine prefix of its own needs.
# --kernel checks only 1: whether this machine can run them at all, however slowly Wine
# starts (the test command decides by it alone whether the virtual machine is needed).
# For its own test, the pieces it looks at can be named by the environment:
# CHECK32_PROBE (a program run for step 1), CHECK32_PACKAGE, CHECK32_LOADER.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
quiet=0 no_prefix=0 kernel_only=0
for arg in "$@"; do
  case "$arg" in
    --quiet) quiet=1 ;;
    --no-prefix) no_prefix=1 ;;
    --kernel) kernel_only=1 no_prefix=1 ;;
    *) echo "check_32bit.sh: unknown word '$arg'" >&2; exit 2 ;;
  esac
done
package="${CHECK32_PACKAGE:-wine32:i386}"
loader32="${CHECK32_LOADER:-/usr/lib/wine/wine}"
syswow64="$WINEPREFIX/drive_c/windows/syswow64"

missing=0
say() { [ "$quiet" = 1 ] || echo "32-bit check: $*"; }
lack() { missing=$((missing + 1)); echo "32-bit check: MISSING: $1"; echo "    fix: $2"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/check32.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# 1. The smallest i386 ELF program: exit(0) through int 0x80 (ELF header, one program
# header, 9 bytes of code loaded at 0x08048000).
probe="${CHECK32_PROBE:-}"
if [ -z "$probe" ]; then
  probe="$work/probe32"
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'                >"$probe"
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'     >>"$probe"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'     >>"$probe"
  printf '\x00\x00\x00\x00'                                                     >>"$probe"
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'     >>"$probe"
  printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'     >>"$probe"
  printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80'                                 >>"$probe"
  chmod +x "$probe"
fi
if "$probe" >/dev/null 2>&1; then
  say "kernel runs 32-bit x86 programs (IA32 emulation): yes"
else
  lack "the kernel cannot run 32-bit x86 programs (no IA32 emulation)" \
    "boot a kernel built with CONFIG_IA32_EMULATION=y; kernels from 6.7 on may have it switched off: add ia32_emulation=1 to the kernel command line (in a container or VM, the host's or VM's kernel decides)"
fi

# 2. wine32.
if [ "$kernel_only" = 1 ]; then
  :
elif dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && [ -x "$loader32" ]; then
  say "$package installed: yes ($loader32)"
else
  lack "Debian's $package is not installed, or its 32-bit loader $loader32 is missing" \
    "scripts/setup.sh installs it, or as root: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386"
fi

# 3. The prefix.
if [ "$no_prefix" = 1 ]; then
  :
elif [ ! -f "$WINEPREFIX/system.reg" ]; then
  lack "there is no Wine prefix at $WINEPREFIX yet" "scripts/setup.sh creates it (after installing wine32)"
elif [ ! -f "$syswow64/kernel32.dll" ]; then
  lack "the Wine prefix $WINEPREFIX has no 32-bit system folder ($syswow64 is empty or missing): it was made before wine32 was installed" \
    "scripts/setup.sh repairs it (wineboot --update once wine32 is there), or remove $WINEPREFIX and run scripts/setup.sh"
else
  say "Wine prefix has a populated syswow64: yes ($WINEPREFIX)"
fi

# 4. A 32-bit Windows program of Wine, started the way the tests start theirs.
if [ "$missing" = 0 ] && [ "$no_prefix" = 0 ]; then
  if out="$(cd "$work" && timeout 120 "$WINE" 'C:\windows\syswow64\hostname.exe' 2>&1)" && [ -n "$out" ]; then
    say "a 32-bit Windows program runs under Wine: yes"
  else
    lack "Wine could not run a 32-bit Windows program in $WINEPREFIX: ${out:-no output}" \
      "remove $WINEPREFIX and run scripts/setup.sh; check that $WINE starts i686 programs"
  fi
fi

if [ "$missing" -gt 0 ]; then
  echo "32-bit check: this machine cannot run the i686 kit ($missing missing); the i686 tests do not run here"
  exit 1
fi
say "this machine runs the i686 kit"
exit 0
