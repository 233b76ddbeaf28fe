#!/usr/bin/env bash
# vm32_script_test.sh - scripts/vm32.sh's own behaviour, with stand-ins for qemu,
# debootstrap, chroot, mount and mknod on PATH, a repo of its own (a copy of scripts/ and
# two builds of a few listed tests) and a cache folder of its own (never the machine's):
#   - the mirror comes from the apt sources however they spell the release (codename,
#     stable, one-line and deb822 files, options, disabled entries); with none, the
#     message says how to set VELMORIN_VM32_MIRROR;
#   - root folders of other keys: the one used last stays, older ones go;
#   - Ctrl-C (INT to the process group, as a terminal sends it), TERM and kill -9 of
#     vm32.sh end the machine and release the lock;
#   - a lock held past VELMORIN_VM32_LOCK_WAIT is reported with its holder;
#   - every disk is given werror=report, and a machine whose disks failed counts every
#     test as failed and says why;
#   - run through sudo, what the run made in the build folder belongs to the caller.
# Needs root (as vm32.sh does: it mounts, and makes its cache in /var/cache).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_repo="$(cd "$here/../.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: vm32.sh runs as root (debootstrap, mounts); run this test as root"
  exit 77
fi
for tool in mkfs.ext4 debugfs setpriv flock; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (e2fsprogs, util-linux)"; exit 1; }
done

fails=0 checks=0
check() { # WHAT GOT EXPECTED
  checks=$((checks + 1))
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], expected [$3]"; fails=$((fails + 1)); fi
}
check_has() { # WHAT FILE TEXT: the file holds the text
  checks=$((checks + 1))
  if grep -qF -- "$3" "$2" 2>/dev/null; then echo "ok   $1"; else
    echo "FAIL $1: no [$3] in $2:"; sed 's/^/       /' "$2" 2>/dev/null | tail -n 15; fails=$((fails + 1)); fi
}
# await WHAT SECONDS COMMAND...: waits until the command succeeds, at most SECONDS.
await() {
  local what="$1" tries=$(( $2 * 10 )); shift 2
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "(waited in vain for: $what)"; return 1; }
    sleep 0.1
  done
}
running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }
gone() { ! running "$1"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vm32-script-test.XXXXXX")"
started_pids=()
finish() {
  local pid
  for pid in "${started_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [ ! -f "$work/qemu.pid" ] || kill -KILL "$(cat "$work/qemu.pid")" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# ---- the repo, its two builds, the stand-ins ---------------------------------------------------
repo="$work/repo" cache="$work/cache" fakes="$work/fakes"
mkdir -p "$repo" "$cache" "$fakes"
cp -r "$source_repo/scripts" "$repo/"
for b in i686 x64; do
  mkdir -p "$repo/build/$b"
  printf 'add_test(one "true")\nadd_test(two "true")\nadd_test(setup "true")\nset_tests_properties(setup PROPERTIES LABELS "needs32")\n' \
    >"$repo/build/$b/CTestTestfile.cmake"
done
# debootstrap: records its arguments; FAKE_DEBOOTSTRAP=fail fails, else it leaves the few
# files vm32.sh reads and writes in a root folder.
cat >"$fakes/debootstrap" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$FAKE_LOG/debootstrap.args"
[ "${FAKE_DEBOOTSTRAP:-}" != fail ] || { echo "stand-in debootstrap: failing as told"; exit 1; }
target="$3"
mkdir -p "$target/etc/apt/apt.conf.d" "$target/etc/dpkg/dpkg.cfg.d" "$target/boot" "$target/dev" \
  "$target/proc" "$target/sys" "$target/usr/share" "$target/bin"
echo kernel >"$target/boot/vmlinuz-6.1.0-test"
echo initrd >"$target/boot/initrd.img-6.1.0-test"
EOF
for tool in chroot mount mknod; do printf '#!/bin/sh\nexit 0\n' >"$fakes/$tool"; done
# qemu-system-x86_64: records its arguments and its process id; FAKE_QEMU says what it does:
#   hang     - writes "running" and waits (as a machine that runs long), writing how it ended
#   diskfull - prints what a guest kernel prints when its disk fails, and ends
cat >"$fakes/qemu-system-x86_64" <<'EOF'
#!/bin/bash
printf '%s\n' "$@" >"$FAKE_LOG/qemu.args"
echo $$ >"$FAKE_LOG/qemu.pid"
echo "TMPDIR=${TMPDIR:-}" >"$FAKE_LOG/qemu.env"
case "${FAKE_QEMU:-}" in
  hang)
    trap 'echo "ended by TERM" >"$FAKE_LOG/qemu.end"; exit 143' TERM
    trap 'echo "ended by INT" >"$FAKE_LOG/qemu.end"; exit 130' INT
    echo running >"$FAKE_LOG/qemu.state"
    while :; do sleep 1; done ;;
  diskfull)
    echo "[  101.5] I/O error, dev vdb, sector 8417280 op 0x1:(WRITE) flags 0x800 phys_seg 32 prio class 2"
    echo "[  101.5] EXT4-fs error (device vdb): ext4_journal_check_start:83: comm ctest: Detected aborted journal"
    echo "[  101.6] Kernel panic - not syncing: EXT4-fs (device vdb): panic forced after error"
    exit 0 ;;
esac
EOF
chmod +x "$fakes"/*
# "${vm32[@]}" VAR=VALUE... bash "$repo/scripts/vm32.sh" ARGS...: the copy's vm32.sh with the
# stand-ins and this test's cache (a simple command: in the background, $! is vm32.sh's
# own process).
vm32=(env -u VELMORIN_BUILD_ROOT -u VELMORIN_VM32_ROOT -u VELMORIN_TEST_DEADLINE -u VELMORIN_VM32_MIRROR
      -u VELMORIN_VM32_SECURITY -u SUDO_UID -u SUDO_GID PATH="$fakes:$PATH" FAKE_LOG="$work"
      VELMORIN_VM32_CACHE="$cache" VELMORIN_VM32_PROXY=none.invalid:0)
lock_free() { flock -n "$cache/lock" true; }

# ---- 1. the mirror, from the apt sources however spelled ---------------------------------------
# apt reads the sources of this test's own configuration (APT_CONFIG): no lists read yet,
# so apt-cache policy knows none and the source files are read.
apt_dir="$work/apt"
mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/etc/apt.conf.d" "$apt_dir/etc/preferences.d" \
  "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc "$apt_dir/etc";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::State::status "/dev/null";
EOF
third_party='deb [signed-by=/usr/share/keyrings/vendor.gpg] http://vendor.invalid/apt nodistro main'
sources=(
  # what | sources.list | sources.list.d/debian.sources (deb822) | mirror | security archive
  "codename, one line|deb http://one.invalid/debian bookworm main
deb http://one.invalid/debian bookworm-updates main
deb http://sec-one.invalid/debian-security bookworm-security main||http://one.invalid/debian|http://sec-one.invalid/debian-security"
  "stable, one line with options, after a third party's|$third_party
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://two.invalid/debian stable main
deb http://sec-two.invalid/debian-security stable-security main||http://two.invalid/debian|http://sec-two.invalid/debian-security"
  "codename, deb822|# deb http://commented.invalid/debian bookworm main|Types: deb
URIs: http://three.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://sec-three.invalid/debian-security
Suites: bookworm-security
Components: main|http://three.invalid/debian|http://sec-three.invalid/debian-security"
  "stable, deb822, after a disabled entry and a source-only one|$third_party|Types: deb
URIs: http://disabled.invalid/debian
Suites: stable
Components: main
Enabled: no

Types: deb-src
URIs: http://source-only.invalid/debian
Suites: stable
Components: main

# the archive in use
Types: deb
URIs: http://four.invalid/debian
Suites: stable
  stable-updates
Components: main|http://four.invalid/debian|"
  "only a third party's archive|$third_party||-|-"
)
for row in "${sources[@]}"; do
  IFS='|' read -r -d '' what list deb822 mirror security <<<"$row"
  security="${security%$'\n'}"
  printf '%s\n' "$list" >"$apt_dir/etc/sources.list"
  rm -f "$apt_dir/etc/sources.list.d/"*
  [ -z "$deb822" ] || printf '%s\n' "$deb822" >"$apt_dir/etc/sources.list.d/debian.sources"
  rm -f "$work/debootstrap.args"
  rm -rf "$cache"; mkdir -p "$cache"
  "${vm32[@]}" APT_CONFIG="$apt_dir/apt.conf" FAKE_DEBOOTSTRAP=fail bash "$repo/scripts/vm32.sh" --prepare >"$work/out" 2>&1
  rc=$?
  check "mirror, $what: exit code" "$rc" 1
  if [ "$mirror" = - ]; then
    check "mirror, $what: debootstrap not started" "$([ -e "$work/debootstrap.args" ] && echo started)" ""
    check_has "mirror, $what: the message says how to name one" "$work/out" "set VELMORIN_VM32_MIRROR to the URI of a Debian mirror"
  else
    check "mirror, $what: debootstrap's mirror" "$(sed -n 4p "$work/debootstrap.args" 2>/dev/null)" "$mirror"
    check_has "mirror, $what: the security archive named" "$work/out" \
      "packages from $mirror${security:+, security updates from $security}, through a proxy"
  fi
done
# VELMORIN_VM32_MIRROR stands before any source.
rm -rf "$cache"; mkdir -p "$cache"
"${vm32[@]}" APT_CONFIG="$apt_dir/apt.conf" FAKE_DEBOOTSTRAP=fail VELMORIN_VM32_MIRROR=http://given.invalid/debian \
  bash "$repo/scripts/vm32.sh" --prepare >"$work/out" 2>&1
check "VELMORIN_VM32_MIRROR: debootstrap's mirror" "$(sed -n 4p "$work/debootstrap.args" 2>/dev/null)" http://given.invalid/debian

# ---- 2. root folders of other keys: the one used last stays -----------------------------------
rm -rf "$cache"; mkdir -p "$cache"
for old in root-bookworm-0000000000000001 root-bookworm-0000000000000002; do
  mkdir -p "$cache/$old"; echo packages >"$cache/$old/.velmorin-ready"
  echo image >"$cache/image-$old-000000000000.img"
done
touch -d '3 days ago' "$cache/root-bookworm-0000000000000001"
touch -d '1 hour ago' "$cache/root-bookworm-0000000000000002"
"${vm32[@]}" VELMORIN_VM32_MIRROR=http://given.invalid/debian bash "$repo/scripts/vm32.sh" --prepare >"$work/out" 2>&1
check "a new root folder: exit code" "$?" 0
made="$(cd "$cache" && ls -d root-bookworm-* | grep -v 000000000000000 | grep -v '\.' )"
check "a new root folder: made, with its disk image" \
  "$([ -n "$made" ] && [ -f "$cache/$made/.velmorin-ready" ] && ls "$cache/image-$made-"*.img >/dev/null && echo yes)" yes
check "the other root folder used last stays, with its image" \
  "$(ls -d "$cache/root-bookworm-0000000000000002" "$cache/image-root-bookworm-0000000000000002-000000000000.img" 2>/dev/null | wc -l)" 2
check "an older one goes, with its image" \
  "$(ls -d "$cache/root-bookworm-0000000000000001" "$cache/image-root-bookworm-0000000000000001-000000000000.img" 2>/dev/null | wc -l)" 0
check "the root disk image holds the first process" \
  "$(debugfs -R 'cat /velmorin-vm32-boot' "$cache/image-$made-"*.img 2>/dev/null | grep -c 'exec /bin/bash /velmorin-vm32-init')" 1

# ---- 3. Ctrl-C, TERM and kill -9 end the machine and release the lock -----------------------
# Job control: vm32.sh runs in a process group of its own, as from a terminal, and INT to
# that group is what Ctrl-C sends (timeout's own group does not get it).
set -m
for how in INT TERM KILL; do
  rm -f "$work/qemu.state" "$work/qemu.end" "$work/qemu.pid"
  "${vm32[@]}" FAKE_QEMU=hang bash "$repo/scripts/vm32.sh" >"$work/out" 2>&1 &
  pid=$!
  started_pids+=("$pid")
  if ! await "the machine to start ($how)" 60 test -f "$work/qemu.state"; then
    check "$how: the machine started" no yes; cat "$work/out"; continue
  fi
  qemu="$(cat "$work/qemu.pid")"
  check "$how: the machine's run holds the lock" "$(lock_free && echo free || echo held)" held
  case "$how" in
    INT) kill -INT -- "-$pid" ;;          # Ctrl-C: the terminal's whole foreground group
    *) kill "-$how" "$pid" ;;
  esac
  rc="still running"
  if await "vm32.sh to end ($how)" 30 gone "$pid"; then wait "$pid" 2>/dev/null; rc=$?; fi
  check "$how: vm32.sh ended" "$(gone "$pid" && echo yes)" yes
  [ "$how" = KILL ] || check "$how: exit code" "$rc" "$([ "$how" = INT ] && echo 130 || echo 143)"
  check "$how: the machine ended" "$(await "qemu to end ($how)" 30 gone "$qemu" && echo yes)" yes
  check "$how: the lock is free" "$(await "the lock ($how)" 30 lock_free && echo free)" free
  [ "$how" = KILL ] ||
    check "$how: the run's disk images removed" "$(ls -d "$repo/build/vm32/run."* 2>/dev/null | wc -l)" 0
  kill -KILL "$pid" "$qemu" 2>/dev/null
done
set +m
rm -rf "$repo/build/vm32/run."*   # kill -9 leaves its run folder for the next run to ignore

# ---- 4. a lock held past its limit is reported with its holder ---------------------------------
printf 'vm32.sh, process 4242, of /some/checkout, since yesterday\n' >"$cache/lock"
( exec 7>>"$cache/lock"; flock 7; exec sleep 300 ) &
holder=$!
started_pids+=("$holder")
await "the stand-in holder to take the lock" 10 bash -c '! flock -n "$0" true' "$cache/lock"
rm -f "$work/qemu.args"
"${vm32[@]}" VELMORIN_VM32_LOCK_WAIT=2 FAKE_QEMU=diskfull bash "$repo/scripts/vm32.sh" >"$work/out" 2>&1 &
pid=$!
started_pids+=("$pid")
rc="still waiting"
if await "vm32.sh to give up on the lock" 60 gone "$pid"; then wait "$pid" 2>/dev/null; rc=$?; fi
check "a lock held too long: vm32.sh gave up" "$(gone "$pid" && echo yes)" yes
check "a lock held too long: exit code" "$rc" 1
check_has "a lock held too long: said so" "$work/out" "is still held after 2 s"
check_has "a lock held too long: its holder's note" "$work/out" "process 4242, of /some/checkout"
check_has "a lock held too long: the process holding it" "$work/out" " $holder (sleep 300"
check "a lock held too long: the machine not started" "$([ -e "$work/qemu.args" ] && echo started)" ""
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null

# ---- 5. a disk that fails: werror=report, and every test counted as failed, with the reason ----
# Run as through sudo by user 4242, whose build folder it is: what the run made there is
# theirs (an earlier run's root-owned Testing folder too).
rm -rf "$repo/build/i686/Testing" "$repo/build/x64/Testing" "$repo/build/vm32"
mkdir -p "$repo/build/x64/Testing/Temporary"
chown -R 4242:4243 "$repo/build"
chown 0:0 "$repo/build/x64/Testing" "$repo/build/x64/Testing/Temporary"
rm -f "$work/qemu.args"
"${vm32[@]}" FAKE_QEMU=diskfull SUDO_UID=4242 SUDO_GID=4243 bash "$repo/scripts/vm32.sh" >"$work/out" 2>&1
check "disk errors: exit code" "$?" 1
check "disk errors: every disk reports its errors to the machine" \
  "$(grep -c -- '^file=.*werror=report,rerror=report' "$work/qemu.args")" "$(grep -c -- '^-drive$' "$work/qemu.args")"
check "disk errors: four disks" "$(grep -c -- '^-drive$' "$work/qemu.args")" 4
check "disk errors: the root disk is a copy-on-write overlay" "$(grep -c -- '^file=.*\.img,.*snapshot=on' "$work/qemu.args")" 1
check "disk errors: its overlay in the run's folder" "$(sed -n 's|^TMPDIR=\(.*\)/run\.[A-Za-z0-9]*$|\1|p' "$work/qemu.env")" "$repo/build/vm32"
check_has "disk errors: the reason" "$work/out" "FAILED: the machine's disks gave errors"
check_has "disk errors: the kernel's words" "$work/out" "I/O error, dev vdb"
check_has "disk errors: the i686 tests count as failed" "$work/out" "vm32: i686: 0 passed, 3 failed, 0 skipped"
check_has "disk errors: the needs32 test counts as failed" "$work/out" "vm32: x64: 0 passed, 1 failed, 0 skipped"
check "through sudo: the build folders' Testing belong to the caller" \
  "$(stat -c %u:%g "$repo/build/i686/Testing" "$repo/build/x64/Testing" 2>/dev/null | sort -u | tr '\n' ' ')" "4242:4243 "
check "through sudo: build/vm32 belongs to the caller" \
  "$(find "$repo/build/vm32" ! -uid 4242 | wc -l)" 0
check "through sudo: nothing in the build folder left to root" "$(find "$repo/build" -uid 0 | wc -l)" 0
# Not the caller's build folder: nothing in it changes owner.
chown -R 0:0 "$repo/build"
"${vm32[@]}" FAKE_QEMU=diskfull SUDO_UID=4242 SUDO_GID=4243 bash "$repo/scripts/vm32.sh" >"$work/out" 2>&1
check "through sudo on another's build folder: nothing changes owner" "$(find "$repo/build" ! -uid 0 | wc -l)" 0

echo "vm32 script tests: $checks checks, $fails failed"
[ "$fails" -eq 0 ]
