#!/usr/bin/env bash
# make_installer.sh - builds the kit's setup program (an i686 NSIS installer) from a kit folder.
#   scripts/make_installer.sh [KIT_FOLDER [OUTPUT.exe]]
# Defaults: build/kit and build/velmorin-setup.exe. The kit folder must hold the whole layout:
#   Velmorin.dll VelmorinCfg.exe NPTORV32.dll Simple.class INSTALL.txt
#   x64/Velmorin.dll x64/VelmorinCfg.exe x64/NPTORV32.dll
# The installer's version resource carries the kit's version, from the file VERSION.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

kit="${1:-$KIT_DIR}"
out="${2:-$BUILD_ROOT/velmorin-setup.exe}"
[ -d "$kit" ] || { echo "make_installer: no kit folder $kit" >&2; exit 1; }
kit="$(cd "$kit" && pwd)"
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

missing=()
for f in Velmorin.dll VelmorinCfg.exe NPTORV32.dll Simple.class INSTALL.txt \
         x64/Velmorin.dll x64/VelmorinCfg.exe x64/NPTORV32.dll; do
  [ -f "$kit/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make_installer: the kit in $kit lacks: ${missing[*]}; no installer made" >&2
  exit 1
fi

version="$(head -n 1 "$REPO_ROOT/VERSION")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
  echo "make_installer: VERSION does not hold the kit's version a.b.c.d" >&2; exit 1; }

size_kb() { (cd "$kit" && du -k -c "$@" | tail -n 1 | cut -f 1); }

rm -f "$out"
makensis -V2 -DKIT_DIR="$kit" -DVERSION="$version" -DOUT_FILE="$out" \
  -DSIZE_FILTER32_KB="$(size_kb Velmorin.dll VelmorinCfg.exe)" \
  -DSIZE_FILTER64_KB="$(size_kb x64/Velmorin.dll x64/VelmorinCfg.exe)" \
  -DSIZE_PLUGIN_KB="$(size_kb NPTORV32.dll x64/NPTORV32.dll)" \
  -DSIZE_PLUGIN_COPY_KB="$(size_kb NPTORV32.dll Simple.class)" \
  "$REPO_ROOT/installer/velmorin.nsi"
echo "installer: $out (version $version)"
