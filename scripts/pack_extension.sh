#!/usr/bin/env bash
# pack_extension.sh - gathers the browser extension into build/extension/ (the sources of
# extension/ with the core's WebAssembly build, velmorin_core.wasm and its wrapper
# velmorin_core.js, from build/wasm/, made by scripts/build_wasm.sh) and packs it as
# build/velmorin-extension.zip, manifest at its root, with its icons drawn from
# extension/icon.svg (rsvg-convert): the folder Chromium and Firefox load unpacked, and the
# zip a store or Firefox's temporary loading takes. The manifest's version is the kit's,
# from the file VERSION.
#   scripts/pack_extension.sh [OUT_DIR]     (OUT_DIR/extension, ... instead of build/)
# The same commit gives the same bytes: every file carries the time of the sources' commit
# (SOURCE_DATE_EPOCH, when not given) and mode 0644, the zip lists them sorted, without
# owners, extra times or folder entries. A failure leaves no zip.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out="${1:-$BUILD_ROOT}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
dir="$out/extension" zip_file="$out/velmorin-extension.zip"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$REPO_ROOT" log -1 --format=%ct 2>/dev/null)" ||
    { echo "pack_extension: not a git checkout: set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)" >&2; exit 1; }
fi
for f in velmorin_core.wasm velmorin_core.js; do
  [ -f "$BUILD_ROOT/wasm/$f" ] ||
    { echo "pack_extension: $BUILD_ROOT/wasm/$f is missing (scripts/build_wasm.sh makes it)" >&2; exit 1; }
done
rm -rf "$dir" "$zip_file"
trap 'rc=$?; [ "$rc" = 0 ] || rm -f "$zip_file"' EXIT
mkdir -p "$dir"
# The extension's own files: everything of extension/ but its notes for developers.
(cd "$REPO_ROOT/extension" && find . -maxdepth 1 -type f \( -name '*.js' -o -name '*.json' -o -name '*.html' -o -name '*.css' -o -name '*.png' \) -print0) |
  xargs -0 -I{} cp "$REPO_ROOT/extension/{}" "$dir/"
cp "$BUILD_ROOT/wasm/velmorin_core.wasm" "$BUILD_ROOT/wasm/velmorin_core.js" "$dir/"
version="$(head -n 1 "$REPO_ROOT/VERSION")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "pack_extension: VERSION does not hold the kit's version a.b.c.d" >&2; exit 1; }
sed -i 's/^\(  "version": "\)[^"]*"/\1'"$version"'"/' "$dir/manifest.json"
grep -q "^  \"version\": \"$version\"," "$dir/manifest.json" ||
  { echo "pack_extension: the manifest's version could not be set to $version" >&2; exit 1; }
# The icons the manifest names, each size drawn from the one picture extension/icon.svg into
# the build's own folder of icons, and drawn again only when the picture is newer: a kit
# packed again from the same builds (the signing test, in the virtual machine too, whose
# root has no rsvg-convert) takes the icons drawn with the builds.
svg="$REPO_ROOT/extension/icon.svg" icons="$BUILD_ROOT/extension-icons"
mkdir -p "$icons" "$dir/icons"
for size in 16 32 48 128; do
  icon="$icons/icon-$size.png"
  if [ ! -s "$icon" ] || [ "$svg" -nt "$icon" ]; then
    command -v rsvg-convert >/dev/null ||
      { echo "pack_extension: rsvg-convert not found (scripts/setup.sh installs librsvg2-bin)" >&2; exit 1; }
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$icon.tmp" && mv "$icon.tmp" "$icon"
  fi
  cp "$icon" "$dir/icons/icon-$size.png"
done
find "$dir" -type f -exec chmod 0644 {} +
find "$dir" -type d -exec chmod 0755 {} +
find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip_file" -@)
echo "extension: $dir ($(find "$dir" -type f | wc -l) files), packed as $zip_file"
