#!/usr/bin/env bash
# pack_kit.sh - gathers the kit into build/kit/ and packs it as build/velmorin-kit.zip:
# the i686 build's Velmorin.dll, VelmorinCfg.exe, NPTORV32.dll and Simple.class, the x86_64
# build's Velmorin.dll, VelmorinCfg.exe and NPTORV32.dll in x64\, and the administrators'
# INSTALL.txt.
# Fails when the kit holds anything more or less than that.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
rm -rf "$KIT_DIR"
cmake --install "$BUILD_ROOT/i686" --prefix "$KIT_DIR" >/dev/null
cmake --install "$BUILD_ROOT/x64" --prefix "$KIT_DIR" --component kit >/dev/null
cp "$REPO_ROOT/docs/INSTALL.txt" "$KIT_DIR/INSTALL.txt"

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
rm -f "$BUILD_ROOT/velmorin-kit.zip"
(cd "$KIT_DIR" && zip -q -r "$BUILD_ROOT/velmorin-kit.zip" .)
echo "kit: $KIT_DIR ($(echo $found)), packed as $BUILD_ROOT/velmorin-kit.zip"
"$REPO_ROOT/scripts/make_installer.sh" "$KIT_DIR" "$BUILD_ROOT/velmorin-setup.exe"
