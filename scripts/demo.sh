#!/usr/bin/env bash
# demo.sh - the kit at work: installs what is missing, builds and packs the kit, then runs
# each part's demo with the shipped i686 builds (hosts built i686 too), then the browser
# extension in headless Chromium (scripts/demo_extension.sh). On a machine that
# cannot run 32-bit programs it says what is missing and shows the x86_64 builds instead.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$REPO_ROOT/scripts/setup.sh"
if [ -z "${VELMORIN_DEMO_BUILD:-}" ] && ! "$REPO_ROOT/scripts/check_32bit.sh" --quiet; then
  echo "demo: the i686 kit cannot run on this machine; showing the x86_64 builds"
  export VELMORIN_DEMO_BUILD=x64
fi
"$REPO_ROOT/scripts/build.sh" all
"$REPO_ROOT/scripts/pack_kit.sh"
"$REPO_ROOT/scripts/winrun.sh" --sweep
for part in filter dialog plugin; do
  if [ -x "$REPO_ROOT/scripts/demo_$part.sh" ]; then
    echo "==== demo: $part (${VELMORIN_DEMO_BUILD:-i686} builds) ===="
    "$REPO_ROOT/scripts/demo_$part.sh"
  fi
done
echo "==== demo: the browser extension (headless Chromium) ===="
"$REPO_ROOT/scripts/demo_extension.sh"
