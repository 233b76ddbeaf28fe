#!/usr/bin/env bash
# kit_signing_test.sh - signing the kit (scripts/pack_kit.sh, scripts/sign.sh) with a
# throw-away self-signed code-signing certificate made here with openssl and deleted at
# the end: every DLL and program of the kit and the setup program verify against it with
# `osslsigncode verify`, a changed byte fails verification, the checksums are those of the
# signed files, the signed DLLs still carry their exports and version resource and still
# load in the web server host; a failure signs nothing and leaves no zip, setup program or
# checksum list; without a certificate the build says so in one line.
#   kit_signing_test.sh WORK_DIR BUILD_ROOT
# BUILD_ROOT holds the i686 and x64 builds the kit is packed from (scripts/pack_kit.sh).
set -uo pipefail
work="$1" build_root="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
winrun="$repo/scripts/winrun.sh"

failures=0 checks=0 case=setup
fail() { failures=$((failures + 1)); echo "FAIL [$case]: $*"; }
expect_eq() { checks=$((checks + 1)); [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }
expect_true() { local what="$1"; shift; checks=$((checks + 1)); "$@" || fail "$what"; }
expect_false() { local what="$1"; shift; checks=$((checks + 1)); ! "$@" || fail "$what"; }

rm -rf "$work"; mkdir -p "$work"
secret="$work/secret"
mkdir -m 700 "$secret"
trap 'rm -rf "$secret"' EXIT
unset VELMORIN_SIGN_PKCS12 VELMORIN_SIGN_CERT VELMORIN_SIGN_KEY VELMORIN_SIGN_PASSWORD_FILE \
      VELMORIN_SIGN_TIMESTAMP_URL

# ---- the throw-away certificate --------------------------------------------------------
openssl rand -hex 16 > "$secret/password"
password="$(cat "$secret/password")"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$secret/key.pem" -out "$work/cert.pem" \
  -days 2 -subj "/CN=Velmorin kit test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; echo "openssl cannot make a certificate"; exit 1; }
openssl pkcs12 -export -inkey "$secret/key.pem" -in "$work/cert.pem" -out "$secret/signer.p12" \
  -passout "file:$secret/password" >>"$work/openssl.log" 2>&1 ||
  { cat "$work/openssl.log"; echo "openssl cannot make a PKCS#12 file"; exit 1; }
echo "not the password" > "$secret/wrong-password"

pack() { # OUT_DIR [VAR=VALUE...]: runs pack_kit.sh into OUT_DIR; its output in OUT_DIR.log
  local out="$1"; shift
  local rc=0
  env "$@" VELMORIN_BUILD_ROOT="$build_root" "$repo/scripts/pack_kit.sh" "$out" >"$out.log" 2>&1 || rc=$?
  echo "$rc"
}
verifies() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
is_signed() { osslsigncode extract-signature -in "$1" -out "$work/sig.der" >/dev/null 2>&1; }
win() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }   # a path of this machine as Wine sees it
pe_files_of() { (cd "$1" && find kit -type f \( -iname '*.dll' -o -iname '*.exe' \) | LC_ALL=C sort); }

# ---- no certificate: nothing signed, one line says so ----------------------------------
case="no certificate"
rc="$(pack "$work/unsigned")"
expect_eq "pack_kit exit code" 0 "$rc"
expect_eq "lines about signing" \
  "signing: no certificate named (VELMORIN_SIGN_PKCS12, or VELMORIN_SIGN_CERT and VELMORIN_SIGN_KEY): kit not signed" \
  "$(grep -E '^(signing|signed)' "$work/unsigned.log")"
unsigned_pe="$(pe_files_of "$work/unsigned")"
expect_eq "the kit's DLLs and programs" \
  "$(printf '%s\n' kit/NPTORV32.dll kit/Velmorin.dll kit/VelmorinCfg.exe kit/x64/Velmorin.dll kit/x64/VelmorinCfg.exe)" \
  "$(grep -v '^kit/x64/NPTORV32.dll$' <<< "$unsigned_pe")"
for f in $unsigned_pe velmorin-setup.exe; do
  expect_false "$f carries no signature" is_signed "$work/unsigned/$f"
done

# ---- PKCS#12 file and password file, no time-stamp server ------------------------------
case="PKCS#12"
rc="$(pack "$work/signed" VELMORIN_SIGN_PKCS12="$secret/signer.p12" VELMORIN_SIGN_PASSWORD_FILE="$secret/password")"
expect_eq "pack_kit exit code" 0 "$rc"
[ "$rc" = 0 ] || cat "$work/signed.log"
expect_false "no 'not signed' line when signing" grep -q "not signed" "$work/signed.log"
signed_pe="$(pe_files_of "$work/signed")"
expect_eq "the same DLLs and programs" "$unsigned_pe" "$signed_pe"
for f in $signed_pe velmorin-setup.exe; do
  expect_true "$f verifies against the test certificate" verifies "$work/signed/$f"
  expect_true "$f: no time stamp when no server is named" grep -q "Timestamp is not available\|not timestamped\|No timestamp" "$work/verify.log"
  expect_false "$f is not the unsigned file" cmp -s "$work/signed/$f" "$work/unsigned/$f"
done
# Other kit files are not touched by signing.
for f in kit/INSTALL.txt kit/Simple.class; do
  expect_true "$f is the unsigned kit's" cmp -s "$work/signed/$f" "$work/unsigned/$f"
done
expect_true "SHA256SUMS.unsigned is the unsigned kit's SHA256SUMS (what a rebuild is compared with)" \
  cmp -s "$work/signed/SHA256SUMS.unsigned" "$work/unsigned/SHA256SUMS"
expect_false "SHA256SUMS.unsigned differs from SHA256SUMS" cmp -s "$work/signed/SHA256SUMS.unsigned" "$work/signed/SHA256SUMS"
expect_true "an unsigned kit has no SHA256SUMS.unsigned" test ! -e "$work/unsigned/SHA256SUMS.unsigned"
expect_true "SHA256SUMS checks the signed files" \
  bash -c "cd '$work/signed' && sha256sum --quiet -c SHA256SUMS"
expect_eq "SHA256SUMS lists every kit file, the zip, the setup program and the extension's zip" \
  "$( (cd "$work/signed" && find kit -type f; echo velmorin-kit.zip; echo velmorin-setup.exe; echo velmorin-extension.zip) | LC_ALL=C sort)" \
  "$(sed 's/^[0-9a-f]\{64\}  //' "$work/signed/SHA256SUMS" | LC_ALL=C sort)"
mkdir -p "$work/unzipped"
unzip -q "$work/signed/velmorin-kit.zip" -d "$work/unzipped"
for f in $signed_pe; do
  expect_true "the zip holds the signed ${f#kit/}" cmp -s "$work/unzipped/${f#kit/}" "$work/signed/$f"
done

# A changed byte: in the code of a DLL, of a program, and in the setup program's data.
tamper=(
  # file | offset of the changed byte
  "kit/Velmorin.dll|1100"
  "kit/x64/VelmorinCfg.exe|2000"
  "kit/NPTORV32.dll|4096"
  "velmorin-setup.exe|60000"
)
for row in "${tamper[@]}"; do
  IFS='|' read -r f offset <<< "$row"
  case="changed byte in $f at $offset"
  cp "$work/signed/$f" "$work/tampered"
  byte="$(od -An -tu1 -j "$offset" -N 1 "$work/tampered" | tr -d ' ')"
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" |
    dd of="$work/tampered" bs=1 seek="$offset" count=1 conv=notrunc status=none
  expect_false "the file differs from the signed one" cmp -s "$work/tampered" "$work/signed/$f"
  expect_false "verification fails" verifies "$work/tampered"
done
rm -f "$work/tampered"

# The signed DLLs are still the kit's DLLs: exports, ordinals, version resource, and they
# load where the web server loads them.
case="signed DLLs"
expect_true "signed i686 filter: exports" bash "$repo/tests/support/check_exports.sh" \
  "$work/signed/kit/Velmorin.dll" i686 "$repo/tests/filter/expected_exports.txt"
expect_true "signed x86_64 filter: exports" bash "$repo/tests/support/check_exports.sh" \
  "$work/signed/kit/x64/Velmorin.dll" x86_64 "$repo/tests/filter/expected_exports.txt"
expect_true "signed plug-in: exports" bash "$repo/tests/support/check_exports.sh" \
  "$work/signed/kit/NPTORV32.dll" i686 "$repo/tests/plugin_core/expected_exports.txt"
version="$(head -n 1 "$repo/VERSION" | sed 's/\./, /g')"
expect_true "signed plug-in: version resource ($version, application/tvn)" \
  bash -c "strings -e l '$work/signed/kit/NPTORV32.dll' | grep -qxF '$version' &&
           strings -e l '$work/signed/kit/NPTORV32.dll' | grep -qxF 'application/tvn'"
# 32-bit programs (the i686 host, the setup program) run only where the machine can run
# them (scripts/check_32bit.sh); elsewhere those checks are not run and the test ends with
# its skip code, never as passed. Where 32-bit programs are the point
# (VELMORIN_REQUIRE_32BIT=1: the virtual machine, CI), a missing 32-bit layer fails.
can32=1 not_run_parts=()
"$repo/scripts/check_32bit.sh" >/dev/null 2>&1 || can32=0
not_run() {
  not_run_parts+=("$*")
  if [ "${VELMORIN_REQUIRE_32BIT:-0}" = 1 ]; then
    fail "$* cannot run: this machine cannot run 32-bit programs (VELMORIN_REQUIRE_32BIT=1)"
  fi
}
for pair in "i686|kit/Velmorin.dll" "x64|kit/x64/Velmorin.dll"; do
  b="${pair%%|*}" f="${pair#*|}"
  if [ "$b" = i686 ] && [ "$can32" = 0 ]; then not_run "signed $f loading in isapi_server"; continue; fi
  server="$build_root/$b/hosts/isapi_server/isapi_server.exe"
  out="$("$winrun" "$server" --root 'Z:\tmp' --port 0 --filter "$(win "$work/signed/$f")" --stop-on-eof </dev/null 2>&1 | tr -d '\r')"
  expect_true "signed $f loads in isapi_server ($b): $(grep -i 'filter\|load' <<< "$out" | head -n 3 | tr '\n' ' ')" \
    grep -q "^isapi_server: loaded filter .*Velmorin" <<< "$out"
done

# The signed setup program still passes its own integrity check and installs the signed
# files (the plug-in alone: no web server settings), and its uninstaller removes them.
case="signed setup program"
mkdir -p "$work/plugins"
if [ "$can32" = 0 ]; then
  not_run "the signed setup program (an i686 program)"
else
  rc=0
  "$winrun" "$work/signed/velmorin-setup.exe" /S /FILTER=NONE "/PLUGINDIR=$(win "$work/plugins")" \
    "/D=$(win "$work/installed")" >"$work/setup-run.log" 2>&1 </dev/null || rc=$?
  expect_eq "setup exit code" 0 "$rc"
  expect_true "the installed plug-in is the signed one" cmp -s "$work/plugins/NPTORV32.dll" "$work/signed/kit/NPTORV32.dll"
  if [ -f "$work/installed/Uninstall.exe" ]; then
    cp "$work/installed/Uninstall.exe" "$work/uninstall-copy.exe"
    rc=0
    "$winrun" "$work/uninstall-copy.exe" /S "_?=$(win "$work/installed")" >>"$work/setup-run.log" 2>&1 </dev/null || rc=$?
    expect_eq "uninstall exit code" 0 "$rc"
    expect_true "the plug-in is removed" test ! -e "$work/plugins/NPTORV32.dll"
  else
    fail "no uninstaller installed"
  fi
fi

# ---- certificate and key as two files --------------------------------------------------
case="certificate and key"
mkdir -p "$work/pair"
cp "$work/unsigned/kit/Velmorin.dll" "$work/unsigned/kit/x64/VelmorinCfg.exe" "$work/pair/"
out="$(VELMORIN_SIGN_CERT="$work/cert.pem" VELMORIN_SIGN_KEY="$secret/key.pem" \
  "$repo/scripts/sign.sh" "$work/pair/Velmorin.dll" "$work/pair/VelmorinCfg.exe" 2>&1)"
expect_eq "sign.sh says what it signed" "signed: 2 files" "$out"
for f in Velmorin.dll VelmorinCfg.exe; do
  expect_true "$f verifies" verifies "$work/pair/$f"
done

# ---- failures: nothing signed, nothing packed ------------------------------------------
case="wrong password"
rc="$(pack "$work/wrong" VELMORIN_SIGN_PKCS12="$secret/signer.p12" VELMORIN_SIGN_PASSWORD_FILE="$secret/wrong-password")"
expect_eq "pack_kit exit code" 1 "$rc"
expect_true "the reason is given" grep -q "sign.sh: signing .* failed: " "$work/wrong.log"
for f in velmorin-kit.zip velmorin-setup.exe SHA256SUMS; do
  expect_true "no $f" test ! -e "$work/wrong/$f"
done
for f in $unsigned_pe; do
  expect_true "$f left unsigned" cmp -s "$work/wrong/$f" "$work/unsigned/$f"
done

case="a file that cannot be signed, after two that can"
mkdir -p "$work/half"
cp "$work/unsigned/kit/Velmorin.dll" "$work/unsigned/kit/VelmorinCfg.exe" "$work/half/"
printf 'not a program\n' > "$work/half/broken.exe"
rc=0
VELMORIN_SIGN_PKCS12="$secret/signer.p12" VELMORIN_SIGN_PASSWORD_FILE="$secret/password" \
  "$repo/scripts/sign.sh" "$work/half/Velmorin.dll" "$work/half/VelmorinCfg.exe" "$work/half/broken.exe" \
  >"$work/half.log" 2>&1 || rc=$?
expect_eq "sign.sh exit code" 1 "$rc"
expect_true "the failing file is named" grep -q "signing $work/half/broken.exe failed" "$work/half.log"
expect_true "Velmorin.dll unchanged" cmp -s "$work/half/Velmorin.dll" "$work/unsigned/kit/Velmorin.dll"
expect_true "VelmorinCfg.exe unchanged" cmp -s "$work/half/VelmorinCfg.exe" "$work/unsigned/kit/VelmorinCfg.exe"
expect_eq "no copies left beside them" "Velmorin.dll VelmorinCfg.exe broken.exe " "$(ls "$work/half" | tr '\n' ' ')"

case="time-stamp server named but not answering"
rc=0
VELMORIN_SIGN_PKCS12="$secret/signer.p12" VELMORIN_SIGN_PASSWORD_FILE="$secret/password" \
  VELMORIN_SIGN_TIMESTAMP_URL="http://stamper:url-secret-$password@127.0.0.1:1/stamp?token=query-secret" \
  "$repo/scripts/sign.sh" "$work/half/Velmorin.dll" >"$work/stamp.log" 2>&1 || rc=$?
expect_eq "sign.sh exit code" 1 "$rc"
expect_true "Velmorin.dll unchanged" cmp -s "$work/half/Velmorin.dll" "$work/unsigned/kit/Velmorin.dll"
expect_false "the URL's credentials are not shown" grep -q "url-secret\|query-secret" "$work/stamp.log"
expect_true "the server is named without them" grep -qF "http://127.0.0.1:1/stamp" "$work/stamp.log"

case="half a certificate"
rc=0
VELMORIN_SIGN_CERT="$work/cert.pem" "$repo/scripts/sign.sh" "$work/half/Velmorin.dll" >"$work/halfcert.log" 2>&1 || rc=$?
expect_eq "sign.sh exit code" 1 "$rc"
expect_true "the missing key is named" grep -q "VELMORIN_SIGN_KEY" "$work/halfcert.log"

case="a password file but no certificate"
rc=0
VELMORIN_SIGN_PASSWORD_FILE="$secret/password" "$repo/scripts/sign.sh" --configured || rc=$?
expect_eq "signing counts as wanted" 0 "$rc"
rc="$(pack "$work/nocert" VELMORIN_SIGN_PASSWORD_FILE="$secret/password")"
expect_eq "pack_kit exit code" 1 "$rc"
expect_true "the missing certificate is named" grep -q "no certificate named" "$work/nocert.log"
expect_true "no SHA256SUMS" test ! -e "$work/nocert/SHA256SUMS"

# ---- no secret in what was written -----------------------------------------------------
case="secrets"
for log in "$work"/*.log; do
  expect_false "$(basename "$log") does not hold the password" grep -qF "$password" "$log"
  expect_false "$(basename "$log") does not hold the private key" grep -q "PRIVATE KEY" "$log"
done
for f in $(cd "$work/signed" && find . -type f); do
  expect_false "$f does not hold the password" grep -qaF "$password" "$work/signed/$f"
done

rm -rf "$secret"
expect_true "the key, the PKCS#12 file and the password are deleted" test ! -e "$secret"
echo "kit signing tests: $checks checks, $failures failed"
[ "$failures" -eq 0 ] || exit 1
[ "$checks" -gt 0 ] || { echo "FAIL: no check ran"; exit 1; }
if [ ${#not_run_parts[@]} -gt 0 ]; then
  echo "SKIPPED: $(IFS=';'; echo "${not_run_parts[*]}" | sed 's/;/; /g'): this machine cannot run 32-bit programs (scripts/check_32bit.sh)"
  exit 77
fi
