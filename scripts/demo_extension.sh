#!/usr/bin/env bash
# demo_extension.sh - the browser extension at work: headless Chromium (Debian's) with the
# extension loaded (build/extension, packed here from extension/ and the core's WebAssembly
# build), the demo's sample site (the same files, list and listing page as the plug-in's
# demo) served on 127.0.0.1 by node, a list opened in list mode and the listing's Batch
# Download Window used; prints the files stored and the log, keeps pictures of the window,
# the listing page and the popup in build/demo_extension/.
#   scripts/demo_extension.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$REPO_ROOT/hosts/plugin_browser/plugin_site.sh"

[ -f "$BUILD_ROOT/wasm/velmorin_core.wasm" ] || "$REPO_ROOT/scripts/build_wasm.sh"
"$REPO_ROOT/scripts/pack_extension.sh" "$BUILD_ROOT" >/dev/null
[ -d "$REPO_ROOT/tests/extension/node_modules/puppeteer-core" ] ||
  (cd "$REPO_ROOT/tests/extension" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error)

work="$BUILD_ROOT/demo_extension"
rm -rf "$work"; mkdir -p "$work/site"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
plugin_site_make "$work/site" "$port"
echo "$port" >"$work/site/port"
node "$REPO_ROOT/scripts/demo_extension.js" "$work/site" "$work"
