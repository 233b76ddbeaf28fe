#!/usr/bin/env bash
# build_class.sh - assembles Simple.j with jasmin (Debian package jasmin-sable) into
# OUT_DIR/Simple.class and marks it as class-file version 45.3, the version Java 1.1 loads.
# jasmin writes 46.0 whatever the source; the class uses nothing that 45.3 lacks (no
# attributes besides Code and SourceFile), so only the version bytes change.
#   build_class.sh SOURCE.j OUT_DIR
set -euo pipefail
src="$1" out="$2"
command -v jasmin >/dev/null ||
  { echo "build_class.sh: jasmin is missing (apt-get install jasmin-sable; scripts/setup.sh does)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/simple-class.XXXXXX")"
trap 'rm -rf "$work"' EXIT
jasmin -d "$work" "$src" >"$work/jasmin.log" 2>&1 || { cat "$work/jasmin.log" >&2; exit 1; }
class="$work/Simple.class"
[ -f "$class" ] || { cat "$work/jasmin.log" >&2; echo "build_class.sh: jasmin wrote no Simple.class" >&2; exit 1; }
# Bytes 0-3: CAFEBABE; 4-5: minor version; 6-7: major version (big-endian).
head="$(od -An -tx1 -N8 "$class" | tr -d ' \n')"
case "$head" in
  cafebabe0000002e|cafebabe0003002d) ;;
  *) echo "build_class.sh: unexpected class-file header $head from jasmin" >&2; exit 1 ;;
esac
printf '\x00\x03\x00\x2d' | dd of="$class" bs=1 seek=4 count=4 conv=notrunc status=none
mkdir -p "$out"
mv "$class" "$out/Simple.class"
