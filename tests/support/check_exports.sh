#!/usr/bin/env bash
# check_exports.sh - a DLL of the kit exports exactly the expected names at the expected
# ordinals and nothing else, undecorated, and is built for the expected processor; read
# from its export table with MinGW's objdump (no emulator).
#   check_exports.sh DLL i686|x86_64 EXPECTED_LIST     (list: "ordinal name" per line)
set -uo pipefail
dll="${1:-}" arch="${2:-}" expected="${3:-}"
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$arch" in
  i686)   objdump=i686-w64-mingw32-objdump;   format=pei-i386 ;;
  x86_64) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;;
  *) fail "usage: check_exports.sh DLL i686|x86_64 EXPECTED_LIST" ;;
esac
[ -f "$expected" ] || fail "no list of expected exports at '$expected'"
[ -n "$dll" ] && [ -f "$dll" ] ||
  fail "no DLL at '$dll': build it first (scripts/build.sh); the x86_64 build checks the i686 kit" \
       "of the folder given as -DVELMORIN_KIT_BUILD=<i686 build folder>"
command -v "$objdump" >/dev/null || fail "$objdump not installed (scripts/setup.sh installs it)"

table="$("$objdump" -p "$dll")" || fail "$objdump cannot read $dll"
grep -q "file format $format\$" <<<"$table" || fail "$dll is not a $arch DLL ($format)"
base="$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$table" | head -1)"
[ -n "$base" ] || fail "no export table in $dll"

# "[   3] Java_Simple_getIt_stub" lines: index from the ordinal base, then the name.
actual="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\).*/\1 \2/p' |
  while read -r index name; do echo "$((index + base)) $name"; done | sort -n)"
wanted="$(sed '/^[[:space:]]*$/d' "$expected" | sort -n)"

if [ "$actual" != "$wanted" ]; then
  echo "FAIL: exports of $dll differ from $expected (- expected, + found):" >&2
  diff <(printf '%s\n' "$wanted") <(printf '%s\n' "$actual") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2
  exit 1
fi
echo "OK: $(printf '%s\n' "$actual" | wc -l) exports of $dll ($arch) at their ordinals"
