#!/usr/bin/env bash
# installer_test.sh - the kit's setup program and its uninstaller under Wine, silent, in a
# fresh Wine prefix of the test's own (so its registry is nobody else's).
#   installer_test.sh win64|win32 WORK_DIR I686_BUILD X64_FILTER_DLL X64_CFG_EXE X64_PLUGIN_DLL FIXTURES
# FIXTURES: the folder of the test's own programs built for the architecture
# (reg_server.exe, fake_tool.exe: the stand-in for appcmd.exe and cscript.exe).
# It builds velmorin-setup.exe with scripts/make_installer.sh from a kit assembled from the
# build trees (Simple.class is a placeholder made here, for these tests only), then checks
# files, IIS's "Filter DLLs", the filter's settings and the plug-in's MozillaPlugins keys in
# both registry views, the commands given to IIS's appcmd.exe and to IIS 4-6's adsutil.vbs
# (stand-ins that record their command lines) and exit codes.
set -uo pipefail

arch="$1" work="$2" i686="$3" x64_dll="$4" x64_cfg="$5" x64_plugin="$6" fixtures="$7"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"

failures=0 checks=0 shown_case=""
# On a case's first failure, what its setup and uninstall runs said (show_runs, below).
fail() {
  failures=$((failures + 1))
  echo "FAIL [$case]: $*"
  [ "$shown_case" = "$case" ] || { shown_case="$case"; show_runs; }
}
expect_eq() { # what expected actual
  checks=$((checks + 1))
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
expect_true() { # what command...
  local what="$1"; shift
  checks=$((checks + 1))
  "$@" || fail "$what"
}
case=setup

# ---- the kit and the installer --------------------------------------------------------
rm -rf "$work"
kit="$work/kit"
mkdir -p "$kit/x64"
cp "$i686/filter/Velmorin.dll" "$i686/config_dialog/VelmorinCfg.exe" \
   "$i686/plugin/NPTORV32.dll" "$kit/" || { echo "no i686 kit build in $i686"; exit 1; }
cp "$x64_dll" "$x64_cfg" "$x64_plugin" "$kit/x64/" || exit 1
printf 'placeholder class file of the installer tests\n' > "$kit/Simple.class"
cp "$repo/docs/INSTALL.txt" "$kit/"
setup_exe="$work/velmorin-setup.exe"
"$repo/scripts/make_installer.sh" "$kit" "$setup_exe" >"$work/makensis.out" 2>&1 \
  || { cat "$work/makensis.out"; echo "make_installer.sh failed"; exit 1; }
version="$(head -n 1 "$repo/VERSION")"
expect_true "the installer's version resource carries the kit's version $version" \
  grep -qxF "$version" <(strings -e l "$setup_exe")

# A kit with a file missing makes no installer and says so.
for gone in x64/VelmorinCfg.exe x64/NPTORV32.dll; do
  case="kit without $gone"
  rm -rf "$work/kit-incomplete" "$work/incomplete.exe"
  mkdir -p "$work/kit-incomplete"
  cp -r "$kit/." "$work/kit-incomplete/" && rm "$work/kit-incomplete/$gone"
  rc=0; "$repo/scripts/make_installer.sh" "$work/kit-incomplete" "$work/incomplete.exe" \
    >/dev/null 2>"$work/incomplete.err" || rc=$?
  expect_eq "make_installer exit code for an incomplete kit" 1 "$rc"
  expect_true "no installer from an incomplete kit" test ! -e "$work/incomplete.exe"
  expect_true "the missing file is named" grep -q "$gone" "$work/incomplete.err"
done
case=setup

# ---- what needs 32-bit programs --------------------------------------------------------
# The setup program is a 32-bit program (NSIS makes no other), so everything below needs a
# machine that runs them. Where none can, say so and report the test as skipped (exit 77),
# never as passed; the checks above still count. Where 32-bit programs are the point
# (VELMORIN_REQUIRE_32BIT=1: the virtual machine, CI), a missing 32-bit layer fails.
if ! "$repo/scripts/check_32bit.sh" --quiet --no-prefix; then
  reason="velmorin-setup.exe is a 32-bit program and this machine cannot run 32-bit programs"
  if [ "${VELMORIN_REQUIRE_32BIT:-0}" = 1 ]; then
    echo "installer tests ($arch): FAILED: $reason (VELMORIN_REQUIRE_32BIT=1)"
    exit 1
  fi
  echo "installer tests ($arch): $checks checks, $failures failed"
  echo "SKIPPED the rest: $reason"
  [ "$failures" -eq 0 ] && exit 77
  exit 1
fi

# ---- the prefix ------------------------------------------------------------------------
# cscript.exe=n: the stand-in copied over Wine's script host runs, not Wine's own
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;cscript.exe=n"
if [ "$arch" = win32 ]; then
  export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine
else
  unset WINEARCH
  export WINELOADER=/usr/lib/wine/wine64
fi
WINE="$WINELOADER"
WINESERVER=/usr/lib/wine/wineserver
# VELMORIN_PRISTINE_WINEPREFIX: a 64-bit prefix as wineboot -i left it, untouched since (the
# virtual machine makes one per boot: making a prefix there takes minutes); win64 copies it.
pristine="${VELMORIN_PRISTINE_WINEPREFIX:-}"
if [ "$arch" = win64 ] && [ -n "$pristine" ] && [ -f "$pristine/system.reg" ]; then
  cp -a "$pristine" "$WINEPREFIX"
else
  "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
  "$WINESERVER" -w
fi
"$WINESERVER" -p
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
trap 'exit 1' INT TERM
C="$WINEPREFIX/drive_c"
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix made in $WINEPREFIX"; exit 1; }

upath() { local p="${1#[Cc]:\\}"; printf '%s' "$C/${p//\\//}"; }
# Windows programs get a raw command line: "/D=" must stand unquoted even with blanks, so
# a value with blanks is handed over as several arguments, which Wine joins with blanks.
split_arg() { local -a parts; read -r -a parts <<< "$1"; printf '%s\n' "${parts[@]}"; }

# Every setup and uninstall run keeps what it printed (Wine's own messages among it) and a
# copy of the log it wrote, taken at once (an uninstall removes the setup's log), in
# $work/runs: NNN.out, NNN.log and a line "NNN<TAB>case<TAB>exit code<TAB>command" in index.
runs="$work/runs"
mkdir -p "$runs"
: >"$runs/index"
# record_run RC OUTPUT LOG COMMAND...: keeps the run's output and log (a Windows path, or
# "" when it writes none) under the next number.
record_run() {
  local rc="$1" output="$2" log="$3" n; shift 3
  n="$(printf '%03d' "$(( $(wc -l <"$runs/index") + 1 ))")"
  mv "$output" "$runs/$n.out"
  if [ -n "$log" ] && [ -f "$(upath "$log")" ]; then cp "$(upath "$log")" "$runs/$n.log"; fi
  printf '%s\t%s\t%s\t%s\n' "$n" "$case" "$rc" "$*" >>"$runs/index"
}
# show_runs: the current case's runs: command, exit code, the last lines of what each
# printed and of the log it wrote.
show_runs() {
  local n c rc cmd
  while IFS=$'\t' read -r n c rc cmd; do
    [ "$c" = "$case" ] || continue
    echo "  run $n: $cmd: exit code $rc"
    if [ -s "$runs/$n.out" ]; then
      echo "    it printed (last lines of $runs/$n.out):"; tail -n 15 "$runs/$n.out" | sed 's/^/      /'
    else
      echo "    it printed nothing"
    fi
    if [ -f "$runs/$n.log" ]; then
      echo "    its log (last lines of $runs/$n.log):"; tail -n 15 "$runs/$n.log" | tr -d '\r' | sed 's/^/      /'
    else
      echo "    it left no log"
    fi
  done <"$runs/index"
}

run_setup() { # rc of setup with ARGS... (the last may be /D=...)
  local -a args=()
  local a log="" dir=""
  for a in "$@"; do
    mapfile -t -O "${#args[@]}" args < <(split_arg "$a")
    case "$a" in /LOG=*) log="${a#/LOG=}" ;; /D=*) dir="${a#/D=}" ;; esac
  done
  [ -n "$log" ] || [ -z "$dir" ] || log="$dir\\velmorin-setup.log"
  local rc=0; "$WINE" "$setup_exe" /S "${args[@]}" >"$work/run.out" 2>&1 </dev/null || rc=$?
  record_run "$rc" "$work/run.out" "$log" setup "$@"
  echo "$rc"
}
# The uninstaller is run from a copy outside the folder, with _?= naming the folder, so it
# runs in place of the one in the folder, can remove that one and returns its exit code.
run_uninstall() { # DIR ARGS...
  local dir="$1"; shift
  local -a args=()
  mapfile -t args < <(split_arg "_?=$dir")
  if ! cp "$(upath "$dir")/Uninstall.exe" "$C/uninstall-copy.exe" 2>"$work/run.out"; then
    record_run 97 "$work/run.out" "" "uninstall $* _?=$dir (no Uninstall.exe to copy)"
    echo 97
    return
  fi
  rm -f "$C/uninstall.log"
  local rc=0; "$WINE" 'C:\uninstall-copy.exe' /S '/LOG=C:\uninstall.log' "$@" "${args[@]}" \
    >"$work/run.out" 2>&1 </dev/null || rc=$?
  rm -f "$C/uninstall-copy.exe"
  record_run "$rc" "$work/run.out" 'C:\uninstall.log' uninstall "$@" "_?=$dir"
  echo "$rc"
}

IIS='HKLM\SYSTEM\CurrentControlSet\Services\W3SVC\Parameters'
SETTINGS='HKLM\SOFTWARE\Felmo\Velmorin\Parameters'
ARP='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorin'

# The registry is read and written through one program of the test's own (reg_server.c),
# started once and answering a request a line: a reg.exe for each of the test's some
# hundred reads and writes would start as many Windows programs, seconds each where the
# processor is emulated. It answers as reg.exe's query shows a value ("TYPE DATA").
[ -f "$fixtures/reg_server.exe" ] || { echo "no $fixtures/reg_server.exe: build the x86_64 build first"; exit 1; }
mkfifo "$work/reg.in" "$work/reg.out"
"$WINE" "$fixtures/reg_server.exe" <"$work/reg.in" >"$work/reg.out" 2>/dev/null &
exec {reg_in}>"$work/reg.in" {reg_out}<"$work/reg.out"
reg_request() { # FIELDS...: one request; prints its answer
  local IFS=$'\t' answer
  printf '%s\n' "$*" >&"$reg_in"
  IFS= read -r -t 300 answer <&"$reg_out" || answer="<no answer from reg_server.exe>"
  printf '%s' "${answer%$'\r'}"
}
reg_set() { [ "$(reg_request set "${5:-}" "$1" "$2" "$3" "$4")" = ok ]; } # KEY NAME TYPE DATA [VIEW]
reg_delete_key() { reg_request delete "${2:-}" "$1" >/dev/null; }
reg_get() { reg_request get "${3:-}" "$1" "$2"; } # KEY NAME [VIEW]: "TYPE DATA", or <missing>
reg_key_exists() { [ "$(reg_request exists "${2:-}" "$1")" = yes ]; }
reg_key_missing() { ! reg_key_exists "$@"; }
list_now() { reg_get "$IIS" "Filter DLLs"; }
set_list() { reg_delete_key "$IIS"; [ "$1" = "<none>" ] || reg_set "$IIS" "Filter DLLs" REG_SZ "$1"; }

files_in() { (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }
sorted() { printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' '; }
same_file() { cmp -s "$1" "$2"; }

# the registry view each build of the filter reads (a 32-bit Windows has only one); setup,
# a 32-bit program, keeps its Add/Remove Programs entry in the 32-bit view
if [ "$arch" = win32 ]; then NATIVE_BITS=32 VIEW_NATIVE="" VIEW_32=""; else NATIVE_BITS=64 VIEW_NATIVE=64 VIEW_32=32; fi

# The plug-in for today's browsers: NPTORV32.dll in the kit folder, registered in the 32-bit
# view, and on 64-bit Windows x64\NPTORV32.dll, registered in the 64-bit view. Each row of
# PLUGIN_VIEWS: the view given to reg.exe, the bitness, the DLL below the kit folder.
PLUGINS='HKLM\SOFTWARE\MozillaPlugins'
PLUGIN="$PLUGINS\\@felmo.example/Torvane"
PLUGIN_MIME="$PLUGIN\\MimeTypes\\application/tvn"
if [ "$arch" = win32 ]; then
  PLUGIN_VIEWS=("|32|NPTORV32.dll") PLUGIN_FILES=(NPTORV32.dll)
else
  PLUGIN_VIEWS=("32|32|NPTORV32.dll" "64|64|x64\\NPTORV32.dll") PLUGIN_FILES=(NPTORV32.dll x64/NPTORV32.dll)
fi
KIT_FILES=(INSTALL.txt Uninstall.exe velmorin-setup.log) FILTER_FILES=(Velmorin.dll VelmorinCfg.exe)
expect_plugin_keys() { # KIT_FOLDER: each view's key names its own DLL in that folder
  local row view bits dll
  for row in "${PLUGIN_VIEWS[@]}"; do
    IFS='|' read -r view bits dll <<< "$row"
    expect_eq "MozillaPlugins, $bits-bit view: Path" "REG_SZ $1\\$dll" "$(reg_get "$PLUGIN" Path "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: Description" "REG_SZ Torvane Plugin" "$(reg_get "$PLUGIN" Description "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: ProductName" "REG_SZ Torvane" "$(reg_get "$PLUGIN" ProductName "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: Vendor" "REG_SZ Felmo" "$(reg_get "$PLUGIN" Vendor "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: Version" "REG_SZ $version" "$(reg_get "$PLUGIN" Version "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: the type's Description" \
      "REG_SZ Download multiple files with one click" "$(reg_get "$PLUGIN_MIME" Description "$view")"
    expect_eq "MozillaPlugins, $bits-bit view: the type's Suffixes" "REG_SZ tvn" "$(reg_get "$PLUGIN_MIME" Suffixes "$view")"
  done
}
expect_no_plugin_keys() { # WHAT: neither view holds the plug-in's key
  local row view bits dll
  for row in "${PLUGIN_VIEWS[@]}"; do
    IFS='|' read -r view bits dll <<< "$row"
    expect_true "$1: no plug-in key in the $bits-bit view" reg_key_missing "$PLUGIN" "$view"
  done
}

# ---- setups that must fail and change nothing -------------------------------------------
case="refused setups"
set_list 'C:\Other\A.dll'
long_list="C:\\Other\\A.dll$(printf ',C:\\Filters\\F%04d.dll' $(seq 1 70))"
refused=(
  # description | Filter DLLs before (REG_SZ unless DWORD:) | setup arguments
  "unknown filter choice|C:\\Other\\A.dll|/FILTER=48 /D=C:\\Refused1"
  "plug-ins folder that does not exist|C:\\Other\\A.dll|/PLUGINDIR=C:\\No such folder /D=C:\\Refused2"
  "folder with a comma|C:\\Other\\A.dll|/D=C:\\Web,Filters"
  "folder with an apostrophe|C:\\Other\\A.dll|/D=C:\\Bob's Filter"
  "Filter DLLs of another type|DWORD:7|/D=C:\\Refused3"
  "Filter DLLs longer than setup can edit|$long_list|/D=C:\\Refused4"
  "filter settings with no filter|C:\\Other\\A.dll|/FILTER=NONE /PAGES=index.htm /D=C:\\Refused6"
)
[ "$arch" = win32 ] && refused+=("64-bit filter on 32-bit Windows|C:\\Other\\A.dll|/FILTER=64 /D=C:\\Refused5")
for row in "${refused[@]}"; do
  IFS='|' read -r what before args <<< "$row"
  case="refused: $what"
  reg_delete_key "$IIS"
  if [ "${before#DWORD:}" != "$before" ]; then
    reg_set "$IIS" "Filter DLLs" REG_DWORD "${before#DWORD:}"; before_state="REG_DWORD 0x${before#DWORD:}"
  else
    reg_set "$IIS" "Filter DLLs" REG_SZ "$before"; before_state="REG_SZ $before"
  fi
  dir="${args##*/D=}"
  # /D= stays last and whole; the switches before it are split as a user would type them
  read -r -a sw <<< "${args%/D=*}"
  rc="$(run_setup "${sw[@]}" "/D=$dir")"
  expect_eq "exit code" 2 "$rc"
  expect_eq "Filter DLLs untouched" "$before_state" "$(list_now)"
  expect_true "no Add/Remove Programs entry" reg_key_missing "$ARP" "$VIEW_32"
  expect_true "no kit file in $dir" test ! -e "$(upath "$dir")/Velmorin.dll" -a ! -e "$(upath "$dir")/Uninstall.exe"
  expect_no_plugin_keys "refused"
done

# ---- a fresh install with other filters before and after ours, then its uninstall --------
case="install, filter $NATIVE_BITS-bit, folders with blanks"
before_list='C:\Other\A.dll, c:\X\B.DLL'
set_list "$before_list"
mkdir -p "$C/Browser Plugins"
inst='C:\Program Files\Velmorin Kit'
rc="$(run_setup "/FILTER=$NATIVE_BITS" '/PLUGINDIR=C:\Browser Plugins' '/PAGES=index.htm;default.htm' "/D=$inst")"
expect_eq "exit code" 0 "$rc"
if [ "$NATIVE_BITS" = 64 ]; then fsrc="$kit/x64"; else fsrc="$kit"; fi
expect_eq "files in the kit folder" "$(sorted "${KIT_FILES[@]}" "${FILTER_FILES[@]}" "${PLUGIN_FILES[@]}")" \
  "$(files_in "$(upath "$inst")")"
expect_eq "files in the plug-ins folder" "NPTORV32.dll Simple.class " "$(files_in "$C/Browser Plugins")"
for pair in "Velmorin.dll|$fsrc/Velmorin.dll" "VelmorinCfg.exe|$fsrc/VelmorinCfg.exe" "INSTALL.txt|$kit/INSTALL.txt"; do
  expect_true "${pair%%|*} is the kit's $NATIVE_BITS-bit file" same_file "$(upath "$inst")/${pair%%|*}" "${pair#*|}"
done
for f in "${PLUGIN_FILES[@]}"; do
  expect_true "the plug-in $f is the kit's" same_file "$(upath "$inst")/$f" "$kit/$f"
done
expect_plugin_keys "$inst"
for f in NPTORV32.dll Simple.class; do
  expect_true "$f is the kit's" same_file "$C/Browser Plugins/$f" "$kit/$f"
done
expect_eq "Filter DLLs: ours appended" "REG_SZ $before_list,$inst\\Velmorin.dll" "$(list_now)"
expect_eq "setting in the filter's own view" "REG_SZ index.htm;default.htm" \
  "$(reg_get "$SETTINGS" DefaultLoadFiles "$VIEW_NATIVE")"
if [ "$arch" = win64 ]; then
  expect_eq "nothing in the 32-bit view (WOW6432Node)" "<missing>" "$(reg_get "$SETTINGS" DefaultLoadFiles 32)"
fi
log="$(tr -d '\r' < "$(upath "$inst")/velmorin-setup.log")"
if [ "$arch" = win64 ]; then appcmd='C:\windows\Sysnative\inetsrv\appcmd.exe'; else appcmd='C:\windows\system32\inetsrv\appcmd.exe'; fi
add_cmd="\"$appcmd\" set config /section:isapiFilters \"/+[name='Velmorin',path='$inst\\Velmorin.dll',enabled='true',enableCache='false',preCondition='bitness$NATIVE_BITS']\""
expect_true "the log shows the appcmd.exe command that could not run" \
  grep -qxF "IIS 7+ configuration tool not found ($appcmd); not run: $add_cmd" <<< "$log"
expect_true "the log says the manual step for IIS 4-6" \
  grep -qxF "IIS 4-6 admin script not found (C:\Inetpub\AdminScripts\adsutil.vbs); on IIS 4.0 to 6.0 add the filter by hand: IIS Manager, the server's properties, ISAPI Filters, Add: Velmorin, $inst\Velmorin.dll" <<< "$log"
expect_eq "Add/Remove Programs entry" "REG_SZ \"$inst\\Uninstall.exe\" /S" "$(reg_get "$ARP" QuietUninstallString "$VIEW_32")"

case="second install"
rc="$(run_setup "/FILTER=$NATIVE_BITS" '/PLUGINDIR=C:\Browser Plugins' "/D=$inst")"
expect_eq "exit code" 0 "$rc"
expect_eq "Filter DLLs: still listed once" "REG_SZ $before_list,$inst\\Velmorin.dll" "$(list_now)"
expect_plugin_keys "$inst"

case="uninstall, keeping the settings"
after_entry=', D:\Later\Z.DLL'
reg_set "$IIS" "Filter DLLs" REG_SZ "$before_list,$inst\\Velmorin.dll$after_entry"
mkdir -p "$C/download"
echo 'C:\Downloads\' > "$C/brenmar.ini"; echo "12:00 started" > "$C/status.txt"; echo data > "$C/download/FILE.ZIP"
rc="$(run_uninstall "$inst")"
expect_eq "exit code" 0 "$rc"
expect_true "kit folder removed" test ! -e "$(upath "$inst")"
expect_eq "plug-ins folder keeps only what was not ours" "" "$(files_in "$C/Browser Plugins")"
expect_true "plug-ins folder itself stays" test -d "$C/Browser Plugins"
expect_eq "Filter DLLs: ours gone, the others as they were" "REG_SZ $before_list$after_entry" "$(list_now)"
expect_true "Add/Remove Programs entry removed" reg_key_missing "$ARP" "$VIEW_32"
expect_eq "settings kept" "REG_SZ index.htm;default.htm" "$(reg_get "$SETTINGS" DefaultLoadFiles "$VIEW_NATIVE")"
expect_eq "user files kept" "brenmar.ini download/FILE.ZIP status.txt " \
  "$(cd "$C" && find brenmar.ini status.txt download -type f | LC_ALL=C sort | tr '\n' ' ')"
expect_true "the uninstall log names the entry removed" \
  grep -qF "Removed from \"Filter DLLs\": $inst\\Velmorin.dll" "$C/uninstall.log"
expect_no_plugin_keys "after uninstall"
for row in "${PLUGIN_VIEWS[@]}"; do
  IFS='|' read -r view bits dll <<< "$row"
  expect_true "MozillaPlugins, which setup created, is gone again ($bits-bit view)" reg_key_missing "$PLUGINS" "$view"
done

# ---- Filter DLLs missing: the dialog's form, and removal restores the missing value -------
case="install with no IIS key, filter 32-bit"
reg_delete_key 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
rc="$(run_setup /FILTER=32 '/PAGES=home.htm' '/LOGFILE=C:\logs\v.log' '/D=C:\Velmorin32')"
expect_eq "exit code" 0 "$rc"
expect_eq "Filter DLLs as the dialog writes it into an empty list" 'REG_SZ ,C:\Velmorin32\Velmorin.dll' "$(list_now)"
expect_eq "files" "$(sorted "${KIT_FILES[@]}" "${FILTER_FILES[@]}" "${PLUGIN_FILES[@]}")" "$(files_in "$C/Velmorin32")"
expect_true "Velmorin.dll is the 32-bit build" same_file "$C/Velmorin32/Velmorin.dll" "$kit/Velmorin.dll"
expect_true "VelmorinCfg.exe is the 32-bit build" same_file "$C/Velmorin32/VelmorinCfg.exe" "$kit/VelmorinCfg.exe"
expect_eq "32-bit view: DefaultLoadFiles" "REG_SZ home.htm" "$(reg_get "$SETTINGS" DefaultLoadFiles "$VIEW_32")"
expect_eq "32-bit view: LogFile" 'REG_SZ C:\logs\v.log' "$(reg_get "$SETTINGS" LogFile "$VIEW_32")"
if [ "$arch" = win64 ]; then
  expect_eq "64-bit view: the 64-bit filter's setting untouched" "REG_SZ index.htm;default.htm" \
    "$(reg_get "$SETTINGS" DefaultLoadFiles 64)"
  expect_eq "64-bit view: no LogFile written" "<missing>" "$(reg_get "$SETTINGS" LogFile 64)"
fi
case="uninstall with /REMOVESETTINGS"
rc="$(run_uninstall 'C:\Velmorin32' /REMOVESETTINGS)"
expect_eq "exit code" 0 "$rc"
expect_true "the IIS key setup created is gone again" \
  reg_key_missing 'HKLM\SYSTEM\CurrentControlSet\Services\W3SVC'
expect_true "kit folder removed" test ! -e "$C/Velmorin32"
if [ "$arch" = win64 ]; then
  expect_eq "32-bit view settings removed" "<missing>" "$(reg_get "$SETTINGS" DefaultLoadFiles 32)"
  expect_eq "64-bit view settings are another filter's: kept" "REG_SZ index.htm;default.htm" \
    "$(reg_get "$SETTINGS" DefaultLoadFiles 64)"
else
  expect_eq "settings removed" "<missing>" "$(reg_get "$SETTINGS" DefaultLoadFiles)"
fi

# ---- lists setup must leave as they are ---------------------------------------------------
kept=(
  # description | Filter DLLs before | type | Filter DLLs after install
  "another entry already named velmorin.dll|c:\\tools\\OLDVELMORIN.DLL|REG_SZ|c:\\tools\\OLDVELMORIN.DLL"
  "expandable list|%SystemDrive%\\f\\a.dll|REG_EXPAND_SZ|%SystemDrive%\\f\\a.dll,C:\\V7\\Velmorin.dll"
  "empty list|<empty>|REG_SZ|,C:\\V7\\Velmorin.dll"
)
for row in "${kept[@]}"; do
  IFS='|' read -r what before type after <<< "$row"
  case="list: $what"
  [ "$before" = "<empty>" ] && before=""
  reg_delete_key "$IIS"; reg_set "$IIS" "Filter DLLs" "$type" "$before"
  rc="$(run_setup /FILTER=32 '/D=C:\V7')"
  expect_eq "setup exit code" 0 "$rc"
  expect_eq "after setup" "$type $after" "$(list_now)"
  rc="$(run_uninstall 'C:\V7')"
  expect_eq "uninstall exit code" 0 "$rc"
  expect_eq "after uninstall: as before" "$type $before" "$(list_now)"
done

# ---- an entry naming velmorin.dll: replaced when its file is gone, else left and named ------
# Setup replaces the first entry that names a Velmorin.dll which no longer exists (every other
# entry, its case, spacing and place untouched) and says so; an entry IIS can load is left,
# and setup says plainly that IIS loads that one. The uninstaller then removes our entry.
# A 32-bit setup on 64-bit Windows must look at the native system32 and program folder, as
# IIS does.
stale=(
  # description | Filter DLLs before | type | files that exist | after install | after uninstall | setup says
  "gone, between others|C:\\Other\\A.dll, c:\\Old Kit\\VELMORIN.DLL ,d:\\z\\Z.DLL|REG_SZ|-|C:\\Other\\A.dll, C:\\V7\\Velmorin.dll ,d:\\z\\Z.DLL|C:\\Other\\A.dll,d:\\z\\Z.DLL|replaced c:\\Old Kit\\VELMORIN.DLL"
  "gone, first of two|C:\\Gone\\Velmorin.dll,C:\\Other\\A.dll|REG_SZ|-|C:\\V7\\Velmorin.dll,C:\\Other\\A.dll|C:\\Other\\A.dll|replaced C:\\Gone\\Velmorin.dll"
  "gone, two of them: the first replaced|C:\\Gone\\Velmorin.dll,C:\\Gone2\\Velmorin.dll|REG_SZ|-|C:\\V7\\Velmorin.dll,C:\\Gone2\\Velmorin.dll|C:\\Gone2\\Velmorin.dll|replaced C:\\Gone\\Velmorin.dll"
  "gone, in an expandable list|%SystemDrive%\\Gone\\velmorin.dll|REG_EXPAND_SZ|-|C:\\V7\\Velmorin.dll||replaced %SystemDrive%\\Gone\\velmorin.dll"
  "exists in another folder|C:\\Other\\A.dll,C:\\Elsewhere\\Velmorin.dll|REG_SZ|C:\\Elsewhere\\Velmorin.dll|=|=|loads C:\\Elsewhere\\Velmorin.dll"
  "exists, beside one that is gone|C:\\Gone\\Velmorin.dll,C:\\Elsewhere\\Velmorin.dll|REG_SZ|C:\\Elsewhere\\Velmorin.dll|=|=|loads C:\\Elsewhere\\Velmorin.dll"
  "exists, in an expandable list|%SystemDrive%\\Elsewhere\\Velmorin.dll|REG_EXPAND_SZ|C:\\Elsewhere\\Velmorin.dll|=|=|loads %SystemDrive%\\Elsewhere\\Velmorin.dll"
  "exists in the native program folder, expandable|%ProgramFiles%\\Elsewhere\\Velmorin.dll|REG_EXPAND_SZ|C:\\Program Files\\Elsewhere\\Velmorin.dll|=|=|loads %ProgramFiles%\\Elsewhere\\Velmorin.dll"
  "exists in the native system32|C:\\windows\\system32\\Velmorin.dll|REG_SZ|C:\\windows\\system32\\Velmorin.dll|=|=|loads C:\\windows\\system32\\Velmorin.dll"
  "a name without a folder, found by IIS's search|velmorin.dll|REG_SZ|-|=|=|unsure velmorin.dll"
  "velmorin.dll within another file name|c:\\tools\\OLDVELMORIN.DLL|REG_SZ|-|=|=|unsure c:\\tools\\OLDVELMORIN.DLL"
  "another file name beside one that is gone|c:\\tools\\OLDVELMORIN.DLL,C:\\Gone\\Velmorin.dll|REG_SZ|-|c:\\tools\\OLDVELMORIN.DLL,C:\\V7\\Velmorin.dll|c:\\tools\\OLDVELMORIN.DLL|replaced C:\\Gone\\Velmorin.dll"
)
for row in "${stale[@]}"; do
  IFS='|' read -r what before type exists after after_un says <<< "$row"
  case="stale list: $what"
  [ "$after" = "=" ] && after="$before"
  [ "$after_un" = "=" ] && after_un="$before"
  [ "$exists" = "-" ] || { mkdir -p "$(dirname "$(upath "$exists")")"; echo filter > "$(upath "$exists")"; }
  reg_delete_key "$IIS"; reg_set "$IIS" "Filter DLLs" "$type" "$before"
  rc="$(run_setup /FILTER=32 '/D=C:\V7')"
  expect_eq "setup exit code" 0 "$rc"
  expect_eq "after setup" "$type $after" "$(list_now)"
  log="$(tr -d '\r' < "$C/V7/velmorin-setup.log")"
  entry="${says#* }"
  # what setup says at its end: the note stands just before the closing line
  note="$(grep -B1 -xF 'Setup completed.' <<< "$log" | head -n 1)"
  if [ "${says%% *}" = replaced ]; then
    expect_true "the log names the entry replaced" \
      grep -qxF "Replaced in \"Filter DLLs\" $entry, which does not exist, by C:\\V7\\Velmorin.dll" <<< "$log"
    expect_eq "setup says at its end what it replaced" \
      "Note: IIS's \"Filter DLLs\" named $entry, a Velmorin.dll that no longer exists; setup replaced that entry by C:\\V7\\Velmorin.dll. Restart IIS for the change to take effect." \
      "$note"
  elif [ "${says%% *}" = unsure ]; then
    expect_eq "setup says at its end that IIS does not load the new filter" \
      "Note: IIS's \"Filter DLLs\" list already has the entry $entry, which the settings dialog takes for the Velmorin filter; setup left that list as it was, so IIS does not load the filter installed in C:\\V7. To have IIS load C:\\V7\\Velmorin.dll, put it in place of that entry and restart IIS." \
      "$note"
  else
    expect_eq "setup says at its end which filter IIS loads" \
      "Note: IIS loads the Velmorin filter that its \"Filter DLLs\" list already names, $entry, and not the one installed in C:\\V7; setup left that list as it was. To have IIS load C:\\V7\\Velmorin.dll, replace that entry by it and restart IIS." \
      "$note"
  fi
  rc="$(run_uninstall 'C:\V7')"
  expect_eq "uninstall exit code" 0 "$rc"
  expect_eq "after uninstall" "$type $after_un" "$(list_now)"
  [ "$exists" = "-" ] || rm -f "$(upath "$exists")"
done

# ---- a value in quotes, typed as in a command prompt (a batch file keeps the quotes) --------
case="quoted plug-ins folder"
cp "$setup_exe" "$C/velmorin-setup.exe"
printf '@C:\\velmorin-setup.exe /S /FILTER=NONE /PLUGINDIR="C:\\Browser Plugins" /D=C:\\Quoted Kit\r\n@exit /b %%errorlevel%%\r\n' \
  > "$C/quoted.bat"
rc=0; "$WINE" cmd /c 'C:\quoted.bat' >"$work/run.out" 2>&1 </dev/null || rc=$?
record_run "$rc" "$work/run.out" 'C:\Quoted Kit\velmorin-setup.log' "cmd /c C:\quoted.bat: $(head -n 1 "$C/quoted.bat" | tr -d '\r')"
expect_eq "setup exit code" 0 "$rc"
expect_eq "plug-in in the quoted folder" "NPTORV32.dll Simple.class " "$(files_in "$C/Browser Plugins")"
expect_eq "no filter, only the notes, the uninstaller and the plug-in" "$(sorted "${KIT_FILES[@]}" "${PLUGIN_FILES[@]}")" \
  "$(files_in "$C/Quoted Kit")"
rc="$(run_uninstall 'C:\Quoted Kit')"
expect_eq "uninstall exit code" 0 "$rc"
expect_eq "plug-in removed" "" "$(files_in "$C/Browser Plugins")"
expect_true "kit folder removed" test ! -e "$C/Quoted Kit"
rm -f "$C/velmorin-setup.exe" "$C/quoted.bat"

# ---- the plug-in for today's browsers: left out with /NOPLUGIN; another plug-in's keys stay --
case="/NOPLUGIN"
set_list 'C:\Other\A.dll'
rc="$(run_setup /FILTER=32 /NOPLUGIN '/PLUGINDIR=C:\Browser Plugins' '/D=C:\NoPlugin')"
expect_eq "setup exit code" 0 "$rc"
expect_eq "no plug-in in the kit folder" "$(sorted "${KIT_FILES[@]}" "${FILTER_FILES[@]}")" "$(files_in "$C/NoPlugin")"
expect_eq "nothing copied into the plug-ins folder" "" "$(files_in "$C/Browser Plugins")"
expect_no_plugin_keys "/NOPLUGIN"
for row in "${PLUGIN_VIEWS[@]}"; do
  IFS='|' read -r view bits dll <<< "$row"
  expect_true "no MozillaPlugins made ($bits-bit view)" reg_key_missing "$PLUGINS" "$view"
done
rc="$(run_uninstall 'C:\NoPlugin')"
expect_eq "uninstall exit code" 0 "$rc"
expect_true "kit folder removed" test ! -e "$C/NoPlugin"

case="beside another browser plug-in"
other_plugin="$PLUGINS\\@other.example/Viewer"
for row in "${PLUGIN_VIEWS[@]}"; do
  IFS='|' read -r view bits dll <<< "$row"
  reg_set "$other_plugin" Path REG_SZ "C:\\Viewer\\npview$bits.dll" "$view"
done
rc="$(run_setup /FILTER=NONE '/D=C:\Plugin Only')"
expect_eq "setup exit code" 0 "$rc"
expect_eq "only the plug-in and the kit's own files" "$(sorted "${KIT_FILES[@]}" "${PLUGIN_FILES[@]}")" \
  "$(files_in "$C/Plugin Only")"
expect_plugin_keys 'C:\Plugin Only'
rc="$(run_uninstall 'C:\Plugin Only')"
expect_eq "uninstall exit code" 0 "$rc"
expect_no_plugin_keys "after uninstall"
for row in "${PLUGIN_VIEWS[@]}"; do
  IFS='|' read -r view bits dll <<< "$row"
  expect_eq "the other plug-in's key stays ($bits-bit view)" "REG_SZ C:\\Viewer\\npview$bits.dll" \
    "$(reg_get "$other_plugin" Path "$view")"
  reg_delete_key "$PLUGINS" "$view"
done
expect_true "kit folder removed" test ! -e "$C/Plugin Only"
expect_true "the uninstall log names the keys removed" \
  grep -qF "Removed the plug-in's key HKLM\\SOFTWARE\\MozillaPlugins\\@felmo.example/Torvane (32-bit view)" "$C/uninstall.log"

# ---- an uninstall that cannot edit "Filter DLLs" removes nothing ----------------------------
case="uninstall refused"
set_list 'C:\Other\A.dll'
rc="$(run_setup /FILTER=32 '/D=C:\V10')"
expect_eq "setup exit code" 0 "$rc"
reg_delete_key "$IIS"; reg_set "$IIS" "Filter DLLs" REG_DWORD 9
rc="$(run_uninstall 'C:\V10')"
expect_eq "uninstall exit code" 2 "$rc"
expect_eq "files all still there" "$(sorted "${KIT_FILES[@]}" "${FILTER_FILES[@]}" "${PLUGIN_FILES[@]}")" \
  "$(files_in "$C/V10")"
expect_true "Add/Remove Programs entry still there" reg_key_exists "$ARP" "$VIEW_32"
expect_eq "Filter DLLs untouched" "REG_DWORD 0x9" "$(list_now)"
set_list 'C:\Other\A.dll,C:\V10\Velmorin.dll'
rc="$(run_uninstall 'C:\V10')"
expect_eq "uninstall exit code once the list is text again" 0 "$rc"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"
expect_true "kit folder removed" test ! -e "$C/V10"

# ---- IIS 7+: appcmd.exe present (a stand-in recording its command lines) ------------------
case="appcmd.exe"
inetsrv="$C/windows/system32/inetsrv"
mkdir -p "$inetsrv"
cp "$fixtures/fake_tool.exe" "$inetsrv/appcmd.exe" || fail "no appcmd.exe stand-in in $fixtures"
calls="$inetsrv/appcmd-calls.log"
set_list 'C:\Other\A.dll'
iis_dir='C:\Program Files\IIS Filter'
rc="$(run_setup "/FILTER=$NATIVE_BITS" "/D=$iis_dir")"
expect_eq "setup exit code" 0 "$rc"
add_native="\"$appcmd\" set config /section:isapiFilters \"/+[name='Velmorin',path='$iis_dir\\Velmorin.dll',enabled='true',enableCache='false',preCondition='bitness$NATIVE_BITS']\""
remove_cmd="\"$appcmd\" set config /section:isapiFilters \"/-[name='Velmorin']\""
expect_eq "appcmd.exe got the add command" "$add_native" "$(tr -d '\r' < "$calls")"
expect_true "the setup log shows the same command" \
  grep -qxF "Running: $add_native" <(tr -d '\r' < "$(upath "$iis_dir")/velmorin-setup.log")
if [ "$arch" = win64 ]; then
  rm -f "$calls"
  rc="$(run_setup /FILTER=32 "/D=$iis_dir")"
  expect_eq "setup exit code, changing to the 32-bit build" 0 "$rc"
  add_32="${add_native/bitness64/bitness32}"
  expect_eq "appcmd.exe: the old entry removed, the 32-bit one added" "$remove_cmd"$'\n'"$add_32" \
    "$(tr -d '\r' < "$calls")"
  expect_true "the 32-bit build is in place" same_file "$(upath "$iis_dir")/Velmorin.dll" "$kit/Velmorin.dll"
  expect_eq "Filter DLLs: still once" "REG_SZ C:\\Other\\A.dll,$iis_dir\\Velmorin.dll" "$(list_now)"
fi
rm -f "$calls"
rc="$(run_uninstall "$iis_dir")"
expect_eq "uninstall exit code" 0 "$rc"
expect_eq "appcmd.exe got the remove command" "$remove_cmd" "$(tr -d '\r' < "$calls")"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"

case="appcmd.exe failing"
echo 5 > "$inetsrv/appcmd-exit.txt"
rc="$(run_setup "/FILTER=$NATIVE_BITS" '/D=C:\V9')"
expect_eq "setup exit code when appcmd.exe fails" 2 "$rc"
expect_true "the failure is logged" grep -q "did not add the filter (exit code 5)" "$C/V9/velmorin-setup.log"
rm -f "$inetsrv/appcmd-exit.txt"
rc="$(run_uninstall 'C:\V9')"
expect_eq "the half-done setup is undone: uninstall exit code" 0 "$rc"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"
expect_true "no kit file left" test ! -e "$C/V9/Velmorin.dll" -a ! -e "$C/V9/Uninstall.exe"

case="appcmd.exe present, /NOIISENTRY (a web farm node on shared configuration)"
rm -f "$calls"
rc="$(run_setup "/FILTER=$NATIVE_BITS" /NOIISENTRY '/D=C:\V8')"
expect_eq "setup exit code" 0 "$rc"
expect_true "appcmd.exe was not run" test ! -e "$calls"
expect_true "the log says what was left to IIS" \
  grep -qxF "IIS's own filter list left as it is (/NOIISENTRY); not run: \"$appcmd\" set config /section:isapiFilters \"/+[name='Velmorin',path='C:\\V8\\Velmorin.dll',enabled='true',enableCache='false',preCondition='bitness$NATIVE_BITS']\"" \
  <(tr -d '\r' < "$C/V8/velmorin-setup.log")
rc="$(run_uninstall 'C:\V8')"
expect_eq "uninstall exit code" 0 "$rc"
expect_true "uninstall leaves the shared entry alone" test ! -e "$calls"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"

# ---- IIS 4.0-6.0: no appcmd.exe, adsutil.vbs run by cscript.exe (a stand-in) ---------------
rm -f "$inetsrv/appcmd.exe"
mkdir -p "$C/Inetpub/AdminScripts"
echo "' the admin script's place; the stand-in script host never reads it" > "$C/Inetpub/AdminScripts/adsutil.vbs"
cp "$fixtures/fake_tool.exe" "$C/windows/system32/cscript.exe" || fail "no cscript.exe stand-in in $fixtures"
host_dir="$C/windows/system32"
if [ "$arch" = win64 ]; then cscript='C:\windows\Sysnative\cscript.exe'; else cscript='C:\windows\system32\cscript.exe'; fi
adsutil="\"$cscript\" //nologo \"C:\Inetpub\AdminScripts\adsutil.vbs\""
load_order() { printf 'FilterLoadOrder                 : (STRING) "%s"\r\n' "$1" > "$host_dir/cscript-answer.txt"; }
adsutil_calls() { tr -d '\r' < "$host_dir/cscript-calls.log" 2>/dev/null; rm -f "$host_dir/cscript-calls.log"; }
mb_dir='C:\IIS6 Filter'
mb_create="$adsutil CREATE W3SVC/Filters/Velmorin IIsFilter"
mb_path="$adsutil SET W3SVC/Filters/Velmorin/FilterPath \"$mb_dir\\Velmorin.dll\""
mb_get="$adsutil GET W3SVC/Filters/FilterLoadOrder"
mb_delete="$adsutil DELETE W3SVC/Filters/Velmorin"

case="metabase: install and uninstall"
load_order "sspifilt,Compression"
rc="$(run_setup "/FILTER=$NATIVE_BITS" "/D=$mb_dir")"
expect_eq "setup exit code" 0 "$rc"
expect_eq "adsutil.vbs: the key, its path, the load order read and extended" \
  "$mb_create"$'\n'"$mb_path"$'\n'"$mb_get"$'\n'"$adsutil SET W3SVC/Filters/FilterLoadOrder \"sspifilt,Compression,Velmorin\"" \
  "$(adsutil_calls)"
expect_true "the log tells what was added" \
  grep -qxF "Added to the metabase's filter load order: Velmorin" <(tr -d '\r' < "$(upath "$mb_dir")/velmorin-setup.log")
load_order "sspifilt, Velmorin ,Compression"          # as an administrator may have reordered it
rc="$(run_uninstall "$mb_dir")"
expect_eq "uninstall exit code" 0 "$rc"
expect_eq "adsutil.vbs: the name out of the load order, the others kept, then the key" \
  "$mb_get"$'\n'"$adsutil SET W3SVC/Filters/FilterLoadOrder \"sspifilt,Compression\""$'\n'"$mb_delete" \
  "$(adsutil_calls)"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"

case="metabase: the load order names the filter already"
load_order "sspifilt, velmorin"
rc="$(run_setup "/FILTER=$NATIVE_BITS" "/D=$mb_dir")"
expect_eq "setup exit code" 0 "$rc"
expect_eq "adsutil.vbs: the load order left as it was" "$mb_create"$'\n'"$mb_path"$'\n'"$mb_get" "$(adsutil_calls)"
rc="$(run_uninstall "$mb_dir")"
expect_eq "uninstall exit code" 0 "$rc"
expect_eq "adsutil.vbs: only the key removed (the load order is not setup's to change)" "$mb_delete" "$(adsutil_calls)"

case="metabase: a load order that cannot be read"
printf 'The path requested could not be found.\r\n' > "$host_dir/cscript-answer.txt"
rc="$(run_setup "/FILTER=$NATIVE_BITS" "/D=$mb_dir")"
expect_eq "setup exit code" 0 "$rc"
expect_eq "adsutil.vbs: nothing written to the load order" "$mb_create"$'\n'"$mb_path"$'\n'"$mb_get" "$(adsutil_calls)"
expect_true "the log says it was left" grep -q "Cannot read the metabase's filter load order; left as it is" "$C/IIS6 Filter/velmorin-setup.log"

case="metabase: the admin script failing"
rc="$(run_uninstall "$mb_dir")"
expect_eq "uninstall exit code" 0 "$rc"
adsutil_calls >/dev/null
echo 5 > "$host_dir/cscript-exit.txt"
rc="$(run_setup "/FILTER=$NATIVE_BITS" "/D=$mb_dir")"
expect_eq "setup exit code" 2 "$rc"
expect_true "the failure is logged" grep -q "did not write the filter's path into the metabase (exit code 5)" "$C/IIS6 Filter/velmorin-setup.log"
rm -f "$host_dir/cscript-exit.txt"
adsutil_calls >/dev/null
rc="$(run_uninstall "$mb_dir")"
expect_eq "the half-done setup is undone: uninstall exit code" 0 "$rc"
expect_eq "adsutil.vbs: the key setup began is removed, the load order untouched" "$mb_delete" "$(adsutil_calls)"
expect_eq "Filter DLLs restored" 'REG_SZ C:\Other\A.dll' "$(list_now)"

echo "installer tests ($arch): $checks checks, $failures failed"
[ "$failures" -eq 0 ]
