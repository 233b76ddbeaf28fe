#!/usr/bin/env bash
# build_wasm.sh - builds the batch core (core/*.cpp, with the letter case and device
# name rules it uses) as WebAssembly with Debian's emcc: build/wasm/velmorin_core.wasm, a
# standalone module (no emscripten JS glue) exporting the C API of core/core_api.cpp
# and malloc, free and its memory; beside it our own wrapper velmorin_core.js. The same
# commit gives the same bytes: no debug information, no paths, sources in a fixed order.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

command -v emcc >/dev/null || { echo "build_wasm.sh: emcc not found (scripts/setup.sh installs emscripten)" >&2; exit 1; }
out="$BUILD_ROOT/wasm"
mkdir -p "$out/new"   # written there first, so a failed build leaves no half module

mapfile -t sources < <(cd "$REPO_ROOT" && LC_ALL=C ls core/*.cpp)
sources+=(platform/portable/ascii_case.cpp platform/portable/device_names.cpp)
exports=(_malloc _free _vc_read_list _vc_read_list_within _vc_local_name _vc_is_listed _vc_append_to_queue _vc_batch_page
  _vc_message_count _vc_message_name _vc_message_kinds _vc_message _vc_log_stamp _vc_log_stamp_as _vc_log_stamp_bytes _vc_local_path_bytes
  _vc_entry_text_limit)
list="$(IFS=,; echo "${exports[*]}")"

# Debian installs the node modules emcc runs (acorn) where only its own node looks.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

cd "$REPO_ROOT"
emcc -std=c++17 -O2 -Wall -Wextra -fno-exceptions \
  -Icore -Iplatform/portable \
  -ffile-prefix-map="$REPO_ROOT"=. \
  --no-entry -sSTANDALONE_WASM -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 \
  -sEXPORTED_FUNCTIONS="$list" -sERROR_ON_UNDEFINED_SYMBOLS=1 \
  "${sources[@]}" -o "$out/new/velmorin_core.wasm"
mv "$out/new/velmorin_core.wasm" "$out/velmorin_core.wasm"
rmdir "$out/new"
cp core/js/velmorin_core.js "$out/velmorin_core.js"
echo "build_wasm.sh: $out/velmorin_core.wasm ($(stat -c %s "$out/velmorin_core.wasm") bytes), $out/velmorin_core.js"
