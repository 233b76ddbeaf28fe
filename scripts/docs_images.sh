#!/usr/bin/env bash
# docs_images.sh - the extension's pictures for the documents: runs the extension's demo
# (scripts/demo_extension.sh: headless Chromium, the demo's sample site on 127.0.0.1) and
# copies the pictures it keeps, batch_window.png, listing_page.png and popup.png, from
# build/demo_extension/ into docs/images/, where the README and the documents show them.
#   scripts/docs_images.sh [--no-demo]   (--no-demo: copy the pictures of the last demo run)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

from="$BUILD_ROOT/demo_extension" to="$REPO_ROOT/docs/images"
[ "${1:-}" = --no-demo ] || "$REPO_ROOT/scripts/demo_extension.sh"
mkdir -p "$to"
for picture in batch_window.png listing_page.png popup.png; do
  [ -s "$from/$picture" ] ||
    { echo "docs_images: $from/$picture is missing (scripts/demo_extension.sh makes it)" >&2; exit 1; }
  cp "$from/$picture" "$to/$picture"
  echo "docs_images: $to/$picture"
done
