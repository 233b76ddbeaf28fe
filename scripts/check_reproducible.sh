#!/usr/bin/env bash
# check_reproducible.sh - builds the kit of these sources a second time, in another folder,
# and compares the two kits file by file: every kit file, velmorin-kit.zip,
# velmorin-setup.exe, velmorin-extension.zip, SHA256SUMS, and the debug files the builds
# keep beside the DLLs and programs must be the same bytes. It also checks that no DLL or
# program of the kit carries a link time, that every file of the zip carries the sources'
# time, and that no kit or debug file names a folder of either build.
#   scripts/check_reproducible.sh [--no-first-build] [WORK_DIR]
# The first kit is packed from this checkout's builds (build/i686, build/x64; their kit
# files are built first unless --no-first-build: the test suite's case, whose builds are
# current). The second comes from a copy of the same sources (the files git knows of,
# committed or not) in WORK_DIR/second/src, built with scripts/build.sh and packed with
# scripts/pack_kit.sh as a builder would. Both are packed unsigned (a signature carries
# its own time) with the time of this checkout's commit. WORK_DIR (default: a new folder
# under /tmp) is removed afterwards when everything matched, kept for a look otherwise.
# Exit code 0 when both kits are the same, 1 when not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

first_build=1
if [ "${1:-}" = --no-first-build ]; then first_build=0; shift; fi
work="${1:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/velmorin-rebuild.XXXXXX")"
else
  rm -rf "$work"; mkdir -p "$work"; work="$(cd "$work" && pwd)"
fi
# The files each build must make alike (both builds: the i686 kit and the x64\ folder).
kit_targets=(Velmorin VelmorinCfg NPTORV32 simple_class)
unset VELMORIN_SIGN_PKCS12 VELMORIN_SIGN_CERT VELMORIN_SIGN_KEY VELMORIN_SIGN_PASSWORD_FILE \
      VELMORIN_SIGN_TIMESTAMP_URL
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$REPO_ROOT" log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH

# ---- the first kit: this checkout ------------------------------------------------------
if [ "$first_build" = 1 ]; then
  echo "==== building the kit files in $BUILD_ROOT"
  "$REPO_ROOT/scripts/build.sh" all --target "${kit_targets[@]}" >"$work/first-build.log" 2>&1 ||
    { tail -n 30 "$work/first-build.log"; echo "check_reproducible: the build in $BUILD_ROOT failed"; exit 1; }
fi
"$REPO_ROOT/scripts/pack_kit.sh" "$work/first" >"$work/first-pack.log" 2>&1 ||
  { cat "$work/first-pack.log"; echo "check_reproducible: packing the kit of $BUILD_ROOT failed"; exit 1; }

# ---- the second kit: a copy of the sources, elsewhere ---------------------------------
src="$work/second/src"
mkdir -p "$src"
if git -C "$REPO_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$REPO_ROOT" && git ls-files -z -c -o --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -C "$src" -xf -
else
  (cd "$REPO_ROOT" && tar --exclude=./build --exclude='./build-*' -cf - .) | tar -C "$src" -xf -
fi
second_root="$work/second/build"
echo "==== building the same sources in $src"
VELMORIN_BUILD_ROOT="$second_root" VELMORIN_JOBS="${VELMORIN_JOBS:-1}" \
  "$src/scripts/build.sh" all --target "${kit_targets[@]}" >"$work/second-build.log" 2>&1 ||
  { tail -n 30 "$work/second-build.log"; echo "check_reproducible: the build in $second_root failed"; exit 1; }
VELMORIN_BUILD_ROOT="$second_root" "$src/scripts/pack_kit.sh" "$work/second" >"$work/second-pack.log" 2>&1 ||
  { cat "$work/second-pack.log"; echo "check_reproducible: packing the kit of $second_root failed"; exit 1; }

# ---- comparing -------------------------------------------------------------------------
failures=0
fail() { failures=$((failures + 1)); echo "DIFFERS: $*"; }
shipped="$(cd "$work/first" && { find kit -type f; echo velmorin-kit.zip; echo velmorin-setup.exe; echo velmorin-extension.zip; echo SHA256SUMS; } | LC_ALL=C sort)"
second_list="$(cd "$work/second" && { find kit -type f; echo velmorin-kit.zip; echo velmorin-setup.exe; echo velmorin-extension.zip; echo SHA256SUMS; } | LC_ALL=C sort)"
[ "$shipped" = "$second_list" ] || fail "the two kits hold other files: $(diff <(echo "$shipped") <(echo "$second_list") | grep '^[<>]' | tr '\n' ' ')"
compared=0
for f in $shipped; do
  if [ -f "$work/second/$f" ]; then
    compared=$((compared + 1))
    cmp -s "$work/first/$f" "$work/second/$f" ||
      fail "$f ($(cmp "$work/first/$f" "$work/second/$f" 2>&1 | sed 's/.*differ: //'))"
  fi
done
# The debug files: their CRC is in each DLL's debug link, so they must match too.
debug_files="$(cd "$BUILD_ROOT" && find i686 x64 -maxdepth 2 -name '*.debug' | LC_ALL=C sort)"
[ -n "$debug_files" ] || fail "no debug files beside the DLLs and programs of $BUILD_ROOT"
for f in $debug_files; do
  compared=$((compared + 1))
  if [ ! -f "$second_root/$f" ]; then fail "$f: missing in $second_root"; continue; fi
  cmp -s "$BUILD_ROOT/$f" "$second_root/$f" || fail "debug file $f ($(cmp "$BUILD_ROOT/$f" "$second_root/$f" 2>&1 | sed 's/.*differ: //'))"
done

# No link time: the file header's and the export table's stamps are 0.
pe_stamp() { # FILE: the COFF header's TimeDateStamp, in hex
  local pe; pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tx4 -j $((pe + 8)) -N 4 "$1" | tr -d ' '
}
for f in $(grep -iE '\.(dll|exe)$' <<< "$shipped" | grep '^kit/'); do
  stamp="$(pe_stamp "$work/first/$f")"
  [ "$stamp" = 00000000 ] || fail "$f carries a link time in its header (0x$stamp)"
  exports="$(x86_64-w64-mingw32-objdump -p "$work/first/$f" 2>/dev/null | sed -n 's/^Time\/Date stamp[[:space:]]*//p')"
  [ -z "$exports" ] || [ "$exports" = 0 ] || fail "$f carries a time in its export table ($exports)"
done
# Every file in the zip carries the sources' time (DOS times count in 2 seconds).
want_a="$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" +%Y%m%d.%H%M%S)"
want_b="$(TZ=UTC date -d "@$((SOURCE_DATE_EPOCH + 1))" +%Y%m%d.%H%M%S)"
want_c="$(TZ=UTC date -d "@$((SOURCE_DATE_EPOCH - 1))" +%Y%m%d.%H%M%S)"
while read -r _ _ _ _ _ _ when name; do
  [ "$when" = "$want_a" ] || [ "$when" = "$want_b" ] || [ "$when" = "$want_c" ] ||
    fail "velmorin-kit.zip: $name carries $when, not the sources' time $want_a"
done < <(TZ=UTC unzip -Z -T "$work/first/velmorin-kit.zip" | grep '^-')
# No folder of either build in a kit or debug file.
for root in "$REPO_ROOT" "$BUILD_ROOT" "$src" "$second_root"; do
  for f in $(grep '^kit/' <<< "$shipped"); do
    ! grep -q -a -F "$root" "$work/first/$f" || fail "$f names the folder $root"
  done
  for f in $debug_files; do
    ! grep -q -a -F "$root" "$BUILD_ROOT/$f" || fail "debug file $f names the folder $root"
  done
done

if [ "$failures" -eq 0 ]; then
  echo "reproducible: $compared files the same, byte for byte, built in $BUILD_ROOT and in $second_root:"
  (cd "$work/first" && sha256sum $shipped) | sed 's/^/  /'
  rm -rf "$work"
  exit 0
fi
echo "check_reproducible: $failures differences; both kits are kept in $work (first/, second/)"
exit 1
