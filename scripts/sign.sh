#!/usr/bin/env bash
# sign.sh - signs Windows programs and DLLs with Authenticode (osslsigncode), with the code-
# signing certificate the person building names in the environment:
#   VELMORIN_SIGN_PKCS12=FILE          a PKCS#12 file holding the certificate (and its chain)
#                                      and the private key, or
#   VELMORIN_SIGN_CERT=FILE            the certificate (PEM, DER or SPC; chain included) and
#   VELMORIN_SIGN_KEY=FILE             its private key (PEM, DER or PVK);
#   VELMORIN_SIGN_PASSWORD_FILE=FILE   optional: the password of the PKCS#12 file or the key,
#                                      read from this file (never given on a command line);
#   VELMORIN_SIGN_TIMESTAMP_URL=URL    optional: an RFC 3161 time-stamp server; without it
#                                      the signatures carry no time stamp. It is shown
#                                      without user, password and query.
#
#   scripts/sign.sh FILE...       signs every FILE in place: all of them, or none
#   scripts/sign.sh --configured  exit code 0 when any of these is set (signing wanted)
#
# Each file is signed into a copy first; only when every copy is signed do they replace the
# files, so a failure (a wrong password, an expired key, a time-stamp server that does not
# answer) leaves every file as it was, names the reason and ends with exit code 1.
# osslsigncode's own output goes to a log that is shown only on failure; no password or key
# is ever written to the terminal or a log.
set -euo pipefail

# Any of the variables set means signing is wanted: a password or a time-stamp server
# named without a certificate is a mistake to stop at, not a reason to ship unsigned.
configured() {
  [ -n "${VELMORIN_SIGN_PKCS12:-}${VELMORIN_SIGN_CERT:-}${VELMORIN_SIGN_KEY:-}${VELMORIN_SIGN_PASSWORD_FILE:-}${VELMORIN_SIGN_TIMESTAMP_URL:-}" ]
}
if [ "${1:-}" = --configured ]; then
  configured
  exit
fi
fail() { echo "sign.sh: $*; nothing signed" >&2; exit 1; }
[ $# -gt 0 ] || fail "no file named (usage: scripts/sign.sh FILE...)"
[ -n "${VELMORIN_SIGN_PKCS12:-}${VELMORIN_SIGN_CERT:-}${VELMORIN_SIGN_KEY:-}" ] ||
  fail "no certificate named: set VELMORIN_SIGN_PKCS12, or VELMORIN_SIGN_CERT and VELMORIN_SIGN_KEY"
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (apt-get install osslsigncode; scripts/setup.sh does)"

readable() { # WHAT VARIABLE
  local value="${!2:-}"
  [ -n "$value" ] || fail "$1 is not named ($2)"
  [ -f "$value" ] && [ -r "$value" ] || fail "$1 $value ($2) is not a readable file"
}
identity=()
if [ -n "${VELMORIN_SIGN_PKCS12:-}" ]; then
  [ -z "${VELMORIN_SIGN_CERT:-}${VELMORIN_SIGN_KEY:-}" ] ||
    fail "name either VELMORIN_SIGN_PKCS12 or VELMORIN_SIGN_CERT and VELMORIN_SIGN_KEY, not both"
  readable "the PKCS#12 file" VELMORIN_SIGN_PKCS12
  identity=(-pkcs12 "$VELMORIN_SIGN_PKCS12")
else
  readable "the certificate" VELMORIN_SIGN_CERT
  readable "the private key" VELMORIN_SIGN_KEY
  identity=(-certs "$VELMORIN_SIGN_CERT" -key "$VELMORIN_SIGN_KEY")
fi
if [ -n "${VELMORIN_SIGN_PASSWORD_FILE:-}" ]; then
  readable "the password file" VELMORIN_SIGN_PASSWORD_FILE
  identity+=(-readpass "$VELMORIN_SIGN_PASSWORD_FILE")
fi
stamp=() stamp_shown=""
if [ -n "${VELMORIN_SIGN_TIMESTAMP_URL:-}" ]; then
  stamp=(-ts "$VELMORIN_SIGN_TIMESTAMP_URL")
  # A URL can carry credentials (user:password@, a token in its query): shown without them.
  stamp_shown="$(sed -E 's#^([A-Za-z][A-Za-z0-9+.-]*://)[^/@]*@#\1#; s#[?\#].*$##' <<<"$VELMORIN_SIGN_TIMESTAMP_URL")"
fi

for f in "$@"; do
  [ -f "$f" ] && [ -w "$f" ] || fail "$f is not a writable file"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velmorin-sign.XXXXXX")"
trap 'rm -rf "$work"' EXIT
i=0
for f in "$@"; do
  i=$((i + 1))
  out="$work/$i.signed"
  if ! osslsigncode sign "${identity[@]}" "${stamp[@]}" -h sha256 -n "Velmorin kit" \
       -in "$f" -out "$out" >"$work/osslsigncode.log" 2>&1 </dev/null; then
    reason="$(grep -v '^[[:space:]]*$' "$work/osslsigncode.log" | head -n 5 | tr '\n' ' ')"
    [ -z "$stamp_shown" ] || reason="$(URL="$VELMORIN_SIGN_TIMESTAMP_URL" SHOWN="$stamp_shown" \
      perl -pe 's/\Q$ENV{URL}\E/$ENV{SHOWN}/g' <<<"$reason")"
    fail "signing $f failed: ${reason:-osslsigncode gave no reason}${stamp_shown:+ (time-stamp server $stamp_shown)}"
  fi
  [ -s "$out" ] || fail "signing $f failed: osslsigncode wrote no file"
done
# Every file is signed: each copy goes beside its file, then they replace the files by
# renames, which do not fail halfway.
staged=()
trap 'rm -rf "$work"; [ ${#staged[@]} -eq 0 ] || rm -f "${staged[@]}"' EXIT
i=0
for f in "$@"; do
  i=$((i + 1))
  staged+=("$f.signed-$$")
  cp "$work/$i.signed" "$f.signed-$$" && chmod --reference="$f" "$f.signed-$$" ||
    fail "cannot write beside $f"
done
i=0
for f in "$@"; do
  mv -f "${staged[$i]}" "$f"
  i=$((i + 1))
done
staged=()
echo "signed: $# files${stamp_shown:+, time-stamped by $stamp_shown}"
