#!/usr/bin/env bash
# vm32.sh - runs the i686 suite (the shipped kit) and the x86_64 tests labelled needs32 (the
# 32-bit setup program, the signed kit) on a machine whose kernel runs no 32-bit programs,
# inside a virtual machine whose kernel does: Debian with its own kernel under
# qemu-system-x86_64, emulated in software (no KVM needed). The test command runs it on such
# a machine (VELMORIN_VM32=0 leaves it out).
#   scripts/vm32.sh [ctest options, e.g. -R plugin_e2e]
#   scripts/vm32.sh --prepare    only makes the root folder when it is missing (the test
#                                command does that while it builds)
# It needs the builds and the kit of scripts/build.sh all and scripts/pack_kit.sh (the test
# command makes them); nothing is compiled inside the machine. Steps:
#   1. a Debian root folder with Wine (wine32 too), Xvfb, CMake's ctest and the tools the
#      tests call, made once per machine with debootstrap and kept outside the checkout:
#      $VELMORIN_VM32_CACHE (/var/cache/velmorin-vm32 unless said)/root-RELEASE-KEY, KEY
#      naming its package list and the steps that make it, so a change of either makes a
#      new one. It is made in a folder of
#      its own and renamed when complete: a half-made one is never taken. Its packages come
#      from the mirror, security archive and proxy this machine's apt uses
#      (VELMORIN_VM32_MIRROR, VELMORIN_VM32_SECURITY, VELMORIN_VM32_PROXY say otherwise);
#   2. disk images: that folder, and a copy of the repo with its builds (without object files
#      and without any test results), mounted inside at the same path, so that the paths
#      CMake wrote into the builds hold there;
#   3. the machine boots with scripts/vm32_init.sh as its first process, which makes a Wine
#      prefix, runs the suites and writes their logs and JUnit XML to a third disk as each
#      suite ends;
#   4. back here the results are unpacked into build/vm32/results and counted as the test
#      command counts them (scripts/ctest_counts.sh).
# One run at a time per machine (a lock in the cache folder). The machine gets what is left
# of the test command's time budget (VELMORIN_TEST_DEADLINE, less what the native part
# after it needs), or VELMORIN_VM32_BUDGET seconds (an hour) when run alone; the tests in it
# stop before the machine does. The machine is not started when the selection names none of
# its tests. Exit code 0 when every test that ran passed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
# debootstrap, chroot and mount need root.
[ "$(id -u)" -eq 0 ] || exec sudo -E bash "$0" "$@"

vm="$BUILD_ROOT/vm32"
results="$vm/results"
prepare=0
[ "${1:-}" != --prepare ] || { prepare=1; shift; }
if [ "$BUILD_ROOT" != "$REPO_ROOT/build" ]; then
  echo "vm32: the builds must be in $REPO_ROOT/build, not $BUILD_ROOT (VELMORIN_BUILD_ROOT):"
  echo "      the machine mounts the repo with its builds at the same path, where CMake's paths hold"
  exit 1
fi
if [ "$prepare" = 0 ]; then
  for built in "$BUILD_ROOT/i686/CTestTestfile.cmake" "$BUILD_ROOT/x64/CTestTestfile.cmake"; do
    [ -f "$built" ] || { echo "vm32: $built is missing: run scripts/build.sh all first"; exit 1; }
  done
  # What runs there: the i686 suite and the needs32 tests, each as the selection names them.
  listed() { "$REPO_ROOT/scripts/ctest_counts.sh" --listed "$@" || echo 0; }
  n_i686="$(listed "$BUILD_ROOT/i686" "$@")" n_x64="$(listed "$BUILD_ROOT/x64" "$@" -L needs32)"
  rm -rf "$results"
  if [ "$n_i686" = 0 ] && [ "$n_x64" = 0 ]; then
    echo "vm32: the selection names no test of the i686 suite and no needs32 test: the machine is not started"
    exit 0
  fi
  echo "vm32: $n_i686 tests of the i686 suite and $n_x64 needs32 tests to run"
fi

release="${VELMORIN_VM32_RELEASE:-bookworm}"
packages=(
  linux-image-amd64 initramfs-tools iproute2 procps kmod ca-certificates
  wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick fonts-wine
  cmake curl wget zip unzip chromium libxml2-utils osslsigncode openssl nsis binutils git
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 jasmin-sable default-jdk-headless
)
# (no compiler: the tests' own programs are built with the builds, here)

if ! command -v qemu-system-x86_64 >/dev/null || ! command -v debootstrap >/dev/null ||
   ! command -v mkfs.ext4 >/dev/null || ! command -v debugfs >/dev/null; then
  echo "vm32: installing qemu-system-x86, debootstrap and e2fsprogs"
  mkdir -p "$vm"
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    qemu-system-x86 debootstrap e2fsprogs </dev/null >"$vm/tools.log" 2>&1 ||
    { tail -20 "$vm/tools.log"; echo "vm32: could not install qemu-system-x86, debootstrap and e2fsprogs"; exit 1; }
fi

cache="${VELMORIN_VM32_CACHE:-/var/cache/velmorin-vm32}"
mkdir -p "$cache" "$vm"
exec 9>"$cache/lock"
if ! flock -n 9; then
  echo "vm32: another run holds $cache/lock: waiting for it"
  flock 9
fi

# Everything this run mounts or writes is under these folders, and only they are cleaned.
# unmount_under DIR: unmounts whatever is mounted below DIR (a run killed while making the
# root folder leaves its mounts), deepest first.
unmount_under() {
  local m
  findmnt -rn -o TARGET | awk -v p="$1/" 'index($0 "/", p) == 1' | sort -r | while read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}
run_dir="" building=""
# Started through sudo: what the run leaves in the build folder goes back to the one who
# ran it, however the run ends (a later run of theirs must be able to clean it).
cleanup() {
  [ -z "$building" ] || unmount_under "$building"
  [ -z "$run_dir" ] || rm -rf "$run_dir"
  [ -z "${SUDO_UID:-}" ] || [ ! -d "$vm" ] ||
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$vm" 2>/dev/null || true
}
trap cleanup EXIT

# ---- 1. the root folder, made once per machine --------------------------------------------
# apt_source SUITE: the URI this machine's apt takes Debian's SUITE from ("" when none).
apt_source() {
  apt-cache policy 2>/dev/null | awk -v suite="$1" '
    $NF == "Packages" && $2 ~ /:\/\// { split($3, s, "/"); uri = $2; want = (s[1] == suite); next }
    want && /release / && /o=Debian/ { print uri; exit }
    { want = 0 }'
}
make_root() {
  local tmp="$root.tmp" mirror security proxy left
  building="$tmp"
  # Half-made root folders of killed runs (this one's or an earlier package list's), with
  # whatever they left mounted: no other run is making one while this one holds the lock.
  for left in "$tmp" "$cache"/root-*.tmp; do
    [ -e "$left" ] || continue
    echo "vm32: removing $left, left half made by a run that was stopped"
    unmount_under "$left"
    rm -rf --one-file-system "$left"
  done
  mirror="${VELMORIN_VM32_MIRROR:-$(apt_source "$release")}"
  security="${VELMORIN_VM32_SECURITY:-$(apt_source "$release-security")}"
  proxy="${VELMORIN_VM32_PROXY:-$(apt-config shell p Acquire::http::Proxy | sed -n "s/^p='\(.*\)'$/\1/p")}"
  if [ -z "$mirror" ]; then
    echo "vm32: this machine's apt takes no package of Debian $release from any mirror: name one in VELMORIN_VM32_MIRROR"
    exit 1
  fi
  echo "vm32: making the machine's root folder in $root (debootstrap, then its packages; some minutes, once)"
  echo "vm32: packages from $mirror${security:+, security updates from $security}${proxy:+, through a proxy}"
  [ -z "$proxy" ] || export http_proxy="$proxy"
  debootstrap --variant=minbase "$release" "$tmp" "$mirror" >"$vm/debootstrap.log" 2>&1 \
    || { tail -20 "$vm/debootstrap.log"; echo "vm32: debootstrap failed"; exit 1; }
  {
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [ -z "$security" ] || echo "deb $security $release-security main"
  } >"$tmp/etc/apt/sources.list"
  [ -z "$proxy" ] || printf 'Acquire::http::Proxy "%s";\n' "$proxy" >"$tmp/etc/apt/apt.conf.d/01proxy"
  # A /dev of its own with the few devices apt and dpkg use, not this machine's /dev bound
  # in: removing a build folder left mounted must never remove this machine's devices.
  mount -t tmpfs -o mode=755 vm32dev "$tmp/dev"
  for device in null:3 zero:5 full:7 random:8 urandom:9; do
    mknod -m 666 "$tmp/dev/${device%%:*}" c 1 "${device#*:}"
  done
  mount -t proc proc "$tmp/proc"
  mount -t sysfs sys "$tmp/sys"
  # The initramfs must find the root disk on virtio. Named before the packages come, in
  # the folder every initramfs build reads besides its own modules file, so that the
  # initramfs the kernel's packages make already has them and none is made again after.
  mkdir -p "$tmp/usr/share/initramfs-tools/modules.d"
  printf 'virtio_pci\nvirtio_blk\next4\n' >"$tmp/usr/share/initramfs-tools/modules.d/velmorin-vm32"
  # dpkg need not sync each file it unpacks: a folder cut short is never used (it is made
  # as .tmp and renamed only when complete), and the syncs cost minutes on a slow disk.
  echo force-unsafe-io >"$tmp/etc/dpkg/dpkg.cfg.d/velmorin-unsafe-io"
  chroot "$tmp" /bin/sh -ec "
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -q --no-install-recommends ${packages[*]} </dev/null
    apt-get clean
  " >"$vm/packages.log" 2>&1 || { tail -30 "$vm/packages.log"; echo "vm32: installing the machine's packages failed"; exit 1; }
  rm -f "$tmp/etc/dpkg/dpkg.cfg.d/velmorin-unsafe-io"
  ls "$tmp"/boot/initrd.img-* >/dev/null 2>&1 ||
    { tail -30 "$vm/packages.log"; echo "vm32: the kernel's packages made no initramfs"; exit 1; }
  unmount_under "$tmp"
  building=""
  rm -f "$tmp/etc/apt/apt.conf.d/01proxy"   # the machine itself has no network
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$tmp/etc/hosts"
  echo vm32 >"$tmp/etc/hostname"
  echo "${packages[*]}" >"$tmp/.velmorin-ready"
  sync -f "$tmp"   # once, for all dpkg did not sync: on disk before the name says complete
  mv "$tmp" "$root"
}
# The folder's name holds a key of the release, the package list and the steps above that
# make it: a change of any makes a new folder, never takes one made another way.
key="$(printf '%s\n' "$release" "${packages[@]}" "$(declare -f make_root)" | sha256sum | cut -c1-16)"
root="${VELMORIN_VM32_ROOT:-$cache/root-$release-$key}"
if [ "$(cat "$root/.velmorin-ready" 2>/dev/null)" != "${packages[*]}" ]; then
  [ -z "${VELMORIN_VM32_ROOT:-}" ] || { echo "vm32: $root (VELMORIN_VM32_ROOT) is no complete root folder"; exit 1; }
  rm -rf --one-file-system "$root"   # made for another package list under the same key: never
  make_root
  # Root folders made for another package list or by other steps serve no run any more
  # (each is some GB); none is in use while this run holds the lock.
  for left in "$cache"/root-*; do
    [ "$left" = "$root" ] || [ ! -f "$left/.velmorin-ready" ] || {
      echo "vm32: removing $left, made for another package list or by other steps"
      rm -rf --one-file-system "$left"
    }
  done
else
  echo "vm32: the machine's root folder: $root (made before)"
fi
[ "$prepare" = 0 ] || exit 0

# ---- 2. the disks: the root folder with the first process, and the repo with its builds ---
# The repo sits on a disk of its own, mounted inside at the same path, so that the paths
# CMake wrote into the builds hold there. mkfs.ext4 -d fills a new file system from a folder
# without mounting anything; debugfs adds the first process and its arguments to the copy.
run_dir="$(mktemp -d "$vm/run.XXXXXX")"
stage="$run_dir/stage"
mkdir -p "$stage/build"
echo "vm32: copying the repo and its builds for the machine"
# Not the Wine prefix: the machine makes its own, with the 32-bit part this machine cannot.
# No object files (nothing is linked there) and no test results (only the machine's own
# runs may be counted).
tar -C "$REPO_ROOT" --exclude=./build -cf - . | tar -C "$stage" -xf -
tar -C "$BUILD_ROOT" --exclude=./wineprefix --exclude=./vm32 --exclude=./native \
  --exclude='*.obj' --exclude='*.o' --exclude=ctest-results.xml --exclude=ctest-suite.log \
  --exclude=ctest-started --exclude=./test-started --exclude=Testing --exclude='ctest-run-*' -cf - . \
  | tar -C "$stage/build" -xf -

# The time the machine may take: what is left of the budget.
now="$(date +%s)"
if [ -n "${VELMORIN_TEST_DEADLINE:-}" ]; then
  # after the machine the test command still runs the native part (a few minutes)
  limit=$(( VELMORIN_TEST_DEADLINE - now - ${VELMORIN_VM32_RESERVE:-600} ))
else
  limit="${VELMORIN_VM32_BUDGET:-3600}"
fi
if [ "$limit" -lt 600 ]; then
  echo "vm32: only $limit s of the time budget left: the machine is not started"
  exit 1
fi
# The tests inside stop two minutes before the machine must, to save their results.
stop_at=$(( now + limit - 120 ))

root_image="$run_dir/root.img" repo_image="$run_dir/repo.img" out="$run_dir/results.tar"
truncate -s "$(( $(du -sm "$root" | cut -f1) + 1024 ))M" "$root_image"
mkfs.ext4 -q -F -d "$root" "$root_image"
printf '%s\n' "$REPO_ROOT" "$@" >"$run_dir/args"
# The commit's time, which pack_kit.sh stamps the kit with: the copy's git may not be whole
# there (a worktree's .git names a folder outside the repo).
commit_time="${SOURCE_DATE_EPOCH:-$(git -C "$REPO_ROOT" log -1 --format=%ct 2>/dev/null || true)}"
# The run's token names the folders its XML is written to: only those are counted.
token="${VELMORIN_RUN_TOKEN:-$("$REPO_ROOT/scripts/ctest_counts.sh" --new-token)}"
printf 'VELMORIN_STOP_AT=%s\nSOURCE_DATE_EPOCH=%s\nVELMORIN_RUN_TOKEN=%s\n' "$stop_at" "$commit_time" "$token" >"$run_dir/env"
for f in "$REPO_ROOT/scripts/vm32_init.sh:/velmorin-vm32-init" "$run_dir/args:/velmorin-vm32-args" \
         "$run_dir/env:/velmorin-vm32-env"; do
  debugfs -w -R "write ${f%%:*} ${f#*:}" "$root_image" >/dev/null 2>&1 ||
    { echo "vm32: cannot write ${f#*:} onto the machine's root disk"; exit 1; }
done
# Room for the Wine prefixes and everything the tests write.
truncate -s "$(( $(du -sm "$stage" | cut -f1) + 8192 ))M" "$repo_image"
mkfs.ext4 -q -F -d "$stage" "$repo_image"
rm -rf "$stage"
truncate -s 512M "$out"   # the machine writes its results here as one tar stream

# ---- 3. the run ---------------------------------------------------------------------------
kernel="$(ls "$root"/boot/vmlinuz-* | sort | tail -1)"
initrd="$(ls "$root"/boot/initrd.img-* | sort | tail -1)"
echo "vm32: booting $(basename "$kernel") under qemu (software emulation), $limit s at most; console in $vm/console.log"
start=$(date +%s)
# Without SMAP: qemu 7.2 emulating it faults on the iretq with which Wine returns to a
# program's code, and the program dies in the kernel.
set +e
timeout "$limit" qemu-system-x86_64 -accel tcg,thread=multi -cpu max,-smap -smp 2 -m 8G \
  -kernel "$kernel" -initrd "$initrd" \
  -append "root=/dev/vda rw console=ttyS0 panic=-1 init=/velmorin-vm32-init quiet" \
  -drive file="$root_image",format=raw,if=virtio -drive file="$repo_image",format=raw,if=virtio \
  -drive file="$out",format=raw,if=virtio \
  -nographic -no-reboot -nic none </dev/null | tee "$vm/console.log"
rc="${PIPESTATUS[0]}"
set -e
echo "vm32: the machine ran $(( $(date +%s) - start )) s$([ "$rc" = 124 ] && echo ": stopped at its limit of $limit s")"

# ---- 4. the results --------------------------------------------------------------------------
mkdir -p "$results"
# Only the folders of this run's token are counted (never by the files' times).
tar -C "$results" -m -xf "$out" 2>/dev/null || echo "vm32: the machine left no results"
# The disk images (some GB) and, through sudo, the results' owner: the exit trap.
status=0
for suite in i686 x64; do
  xml="$results/$suite/ctest-run-$token/ctest-results.xml" selection=("$@")
  [ "$suite" = i686 ] || selection=("$@" -L needs32)
  read -r p f s secs < <("$REPO_ROOT/scripts/ctest_counts.sh" --token "$token" "$BUILD_ROOT/$suite" "$xml" "${selection[@]}")
  echo "vm32: $suite: $p passed, $f failed, $s skipped, CTest time $secs s"
  [ "$f" = 0 ] || status=1
done
exit "$status"
