#!/usr/bin/env bash
# setup.sh - installs every Debian package the project needs (only what is missing), with
# Wine's 32-bit part (wine32:i386, after adding the i386 architecture), and creates the
# project's Wine prefix, or repairs one made before wine32 was there (its syswow64 is
# empty). Safe to run again; quick when all is there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PACKAGES=(
  cmake make googletest
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick
  libboost-dev curl wrk wget zip unzip chromium fonts-wine
  libcli11-dev jasmin-sable default-jdk-headless nsis clang libclang-rt-14-dev libxml2-utils
  osslsigncode openssl emscripten nlohmann-json3-dev firefox-esr nodejs librsvg2-bin aria2
)

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (for wine32:i386)"
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -qq
  updated=1
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  [ "$updated" = 1 ] || $SUDO apt-get update -qq
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
# npm (the extension tests' driver comes through it): Debian's package where node came
# without it; a node installed with its own npm keeps that one.
if ! command -v npm >/dev/null; then
  echo "setup: installing npm"
  $SUDO apt-get install -y -q --no-install-recommends npm </dev/null
fi

# MinGW must not see /usr/include: it gets folders holding only a link to Boost and to
# CLI11 (the hosts' command lines).
mkdir -p "$BUILD_ROOT/boost-include" "$BUILD_ROOT/cli11-include"
ln -sfn /usr/include/boost "$BUILD_ROOT/boost-include/boost"
ln -sfn /usr/include/CLI "$BUILD_ROOT/cli11-include/CLI"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
  "$WINESERVER" -w
fi
# A prefix made before wine32 was installed has no 32-bit system folder: update it, and
# make it anew when that does not fill it. A kernel that runs no 32-bit programs can never
# fill it: then the prefix stays as it is (the 32-bit check of the test command says so).
if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] &&
   ! "$REPO_ROOT/scripts/check_32bit.sh" --quiet --no-prefix >/dev/null; then
  echo "setup: this machine cannot run 32-bit programs: the Wine prefix gets no 32-bit system folder"
elif [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
  echo "setup: the Wine prefix has an empty syswow64 (made without wine32): updating it"
  "$WINE" wineboot -u >/dev/null 2>&1 </dev/null || true
  "$WINESERVER" -w
  if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    echo "setup: making the Wine prefix anew"
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
    "$WINESERVER" -w
  fi
fi

# Wine's own fonts (MS Sans Serif of the dialogs, Tahoma, Marlett of the caption buttons):
# Debian's Wine 8 looks for them under a path it cannot resolve, so the prefix gets a copy.
if [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/sserife.fon" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fi
