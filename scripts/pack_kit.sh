#!/usr/bin/env bash
# pack_kit.sh - gathers the kit into build/kit/ and packs it as build/velmorin-kit.zip:
# the i686 build's Velmorin.dll, VelmorinCfg.exe, NPTORV32.dll and Simple.class, the x86_64
# build's Velmorin.dll, VelmorinCfg.exe and NPTORV32.dll in x64\, and the administrators'
# INSTALL.txt (with CR LF line ends, so that every Notepad shows its lines).
# Fails when the kit holds anything more or less than that.
# Then it signs the kit's DLLs and programs when a certificate is named (scripts/sign.sh),
# makes the setup program build/velmorin-setup.exe (signed too), and lists the SHA-256 of
# every kit file, the zip and the setup program in build/SHA256SUMS (sha256sum -c reads it);
# a signed kit's SHA256SUMS.unsigned lists the same files as they were before signing.
# The browser extension is packed beside them (scripts/pack_extension.sh:
# OUT_DIR/velmorin-extension.zip, from the core's WebAssembly build) and listed there too.
#   scripts/pack_kit.sh [OUT_DIR]     (OUT_DIR/kit, ... instead of build/)
# The same build packed again gives the same bytes: every file of the kit and of the zip
# carries the time of the sources' commit (SOURCE_DATE_EPOCH, when not given) and the zip
# lists them in one order, without owners. A failure leaves no zip, setup program or list.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out="${1:-$BUILD_ROOT}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
KIT_DIR="$out/kit"
zip_file="$out/velmorin-kit.zip" setup_file="$out/velmorin-setup.exe" sums_file="$out/SHA256SUMS"
unsigned_sums_file="$out/SHA256SUMS.unsigned"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$REPO_ROOT" log -1 --format=%ct 2>/dev/null)" ||
    { echo "pack_kit: not a git checkout: set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
rm -rf "$KIT_DIR" "$zip_file" "$setup_file" "$sums_file" "$unsigned_sums_file"
trap 'rc=$?; [ "$rc" = 0 ] || rm -f "$zip_file" "$setup_file" "$sums_file" "$sums_file.tmp" "$unsigned_sums_file" "$unsigned_sums_file.tmp"' EXIT
cmake --install "$BUILD_ROOT/i686" --prefix "$KIT_DIR" >/dev/null
cmake --install "$BUILD_ROOT/x64" --prefix "$KIT_DIR" --component kit >/dev/null
sed 's/\r*$/\r/' "$REPO_ROOT/docs/INSTALL.txt" >"$KIT_DIR/INSTALL.txt"
SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" "$REPO_ROOT/scripts/pack_extension.sh" "$out"

expected="INSTALL.txt
NPTORV32.dll
Simple.class
Velmorin.dll
VelmorinCfg.exe
x64/NPTORV32.dll
x64/Velmorin.dll
x64/VelmorinCfg.exe"
found="$(cd "$KIT_DIR" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$found" != "$expected" ]; then
  echo "pack_kit: the kit does not hold exactly the expected files (- expected, + found):" >&2
  diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2
  exit 1
fi

# pack SUMS_FILE: the zip, the setup program (signed when signing) and the checksums of
# the kit's files, the zip and the setup program, as they are now.
# The same time, the commit's, on every file and folder, and the same modes, whatever the
# folder or the moment of this build; the zip takes the names in one order (-@, sorted),
# stores neither owners nor extra times (-X) nor folder entries (-D), and writes its DOS
# times in UTC.
pack() {
  rm -f "$zip_file" "$setup_file"
  find "$KIT_DIR" -type f -exec chmod 0644 {} +
  find "$KIT_DIR" -type d -exec chmod 0755 {} + -o -iname '*.dll' -exec chmod 0755 {} + \
    -o -iname '*.exe' -exec chmod 0755 {} +
  find "$KIT_DIR" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$KIT_DIR" && printf '%s\n' "$found" | TZ=UTC zip -q -X -D "$zip_file" -@)
  "$REPO_ROOT/scripts/make_installer.sh" "$KIT_DIR" "$setup_file"
  [ "$signing" = 0 ] || "$REPO_ROOT/scripts/sign.sh" "$setup_file"
  (cd "$out" && sha256sum -- $(sed 's|^|kit/|' <<< "$found") velmorin-kit.zip velmorin-setup.exe \
     velmorin-extension.zip) > "$1.tmp"
  mv "$1.tmp" "$1"
}

# Signed before they are packed, so the zip, the setup program and the list hold the
# signed files; without a certificate the build says so once and signs nothing. A signed
# kit also gets the checksums of the same files before signing (SHA256SUMS.unsigned): a
# rebuild, which no one else can sign with the same key, is compared with those.
# Copies are signed first, so that a signing that fails (a wrong password) packs nothing.
signing=0
if "$REPO_ROOT/scripts/sign.sh" --configured; then
  signed_copies="$(mktemp -d "${TMPDIR:-/tmp}/velmorin-signed.XXXXXX")"
  trap 'rc=$?; rm -rf "$signed_copies"; [ "$rc" = 0 ] || rm -f "$zip_file" "$setup_file" "$sums_file" "$sums_file.tmp" "$unsigned_sums_file" "$unsigned_sums_file.tmp"' EXIT
  copies=()
  while IFS= read -r f; do
    mkdir -p "$(dirname "$signed_copies/$f")"
    cp -p "$KIT_DIR/$f" "$signed_copies/$f"
    copies+=("$signed_copies/$f")
  done < <(grep -iE '\.(dll|exe)$' <<< "$found")
  "$REPO_ROOT/scripts/sign.sh" "${copies[@]}"
  pack "$unsigned_sums_file"
  cp -r "$signed_copies/." "$KIT_DIR/"
  signing=1
else
  echo "signing: no certificate named (VELMORIN_SIGN_PKCS12, or VELMORIN_SIGN_CERT and VELMORIN_SIGN_KEY): kit not signed"
fi
pack "$sums_file"
echo "kit: $KIT_DIR ($(echo $found)), packed as $zip_file"
echo "checksums: $sums_file ($(wc -l < "$sums_file") files)$([ "$signing" = 0 ] || echo "; before signing: $unsigned_sums_file")"
