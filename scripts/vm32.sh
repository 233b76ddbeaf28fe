#!/usr/bin/env bash
# vm32.sh - runs the i686 suite (the shipped kit) and the x86_64 tests labelled needs32 (the
# 32-bit setup program, the signed kit) on a machine whose kernel runs no 32-bit programs,
# inside a virtual machine whose kernel does: Debian bookworm with its own kernel under
# qemu-system-x86_64, emulated in software (no KVM needed). The test command runs it on such
# a machine (VELMORIN_VM32=0 leaves it out). Making the root folder takes some minutes once,
# each run about a quarter of an hour, most of it the setup program's tests.
#   scripts/vm32.sh [ctest options, e.g. -R plugin_e2e]
# It needs the builds and the kit of scripts/build.sh all and scripts/pack_kit.sh (the test
# command makes them); nothing is compiled inside the machine. Steps:
#   1. a Debian root folder with Wine (wine32 too), Xvfb, CMake's ctest and the tools the
#      tests call, made once with debootstrap (build/vm32/root; VELMORIN_VM32_ROOT elsewhere);
#   2. disk images: that folder, and a copy of the repo with its builds, mounted inside at the
#      same path, so that the paths CMake wrote into the builds hold there;
#   3. the machine boots with scripts/vm32_init.sh as its first process, which makes a Wine
#      prefix, runs the suites and writes their logs and JUnit XML to a third disk;
#   4. back here the results are unpacked into build/vm32/results and counted as the test
#      command counts them (scripts/ctest_counts.sh).
# Exit code 0 when every test that ran passed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
# debootstrap, chroot and mount need root.
[ "$(id -u)" -eq 0 ] || exec sudo -E bash "$0" "$@"

vm="$BUILD_ROOT/vm32"
root="${VELMORIN_VM32_ROOT:-$vm/root}"
results="$vm/results"
mkdir -p "$vm"

packages=(
  linux-image-amd64 initramfs-tools iproute2 procps kmod ca-certificates
  wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick fonts-wine
  cmake curl wget zip unzip chromium libxml2-utils osslsigncode openssl nsis binutils git
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 jasmin-sable default-jdk-headless
  gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix mingw-w64-i686-dev mingw-w64-x86-64-dev
)
# (the C compilers build the setup tests' stand-in for IIS's appcmd.exe)

if ! command -v qemu-system-x86_64 >/dev/null || ! command -v debootstrap >/dev/null ||
   ! command -v mkfs.ext4 >/dev/null; then
  echo "vm32: installing qemu-system-x86, debootstrap and e2fsprogs"
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    qemu-system-x86 debootstrap e2fsprogs </dev/null >"$vm/tools.log" 2>&1 ||
    { tail -20 "$vm/tools.log"; echo "vm32: could not install qemu-system-x86, debootstrap and e2fsprogs"; exit 1; }
fi
for built in "$BUILD_ROOT/i686/CTestTestfile.cmake" "$BUILD_ROOT/x64/CTestTestfile.cmake"; do
  [ -f "$built" ] || { echo "vm32: $built is missing: run scripts/build.sh all first"; exit 1; }
done

# ---- 1. the root folder, made once (and given the packages again when the list changes) --
if [ "$(cat "$root/.velmorin-ready" 2>/dev/null)" != "${packages[*]}" ]; then
  echo "vm32: making the machine's root folder in $root (debootstrap, then its packages)"
  [ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$vm/debootstrap.log" 2>&1 \
    || { tail -20 "$vm/debootstrap.log"; echo "vm32: debootstrap failed"; exit 1; }
  # A /dev of its own with the few devices apt and dpkg use, not this machine's /dev bound
  # in: removing a build folder left mounted must never remove this machine's devices.
  mount -t tmpfs -o mode=755 vm32dev "$root/dev"
  for device in null:3 zero:5 full:7 random:8 urandom:9; do
    mknod -m 666 "$root/dev/${device%%:*}" c 1 "${device#*:}"
  done
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  unmount_all() { umount "$root/sys" "$root/proc" "$root/dev" 2>/dev/null || true; }
  trap unmount_all EXIT
  chroot "$root" /bin/sh -ec "
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -q --no-install-recommends ${packages[*]} </dev/null
  " >"$vm/packages.log" 2>&1 || { tail -30 "$vm/packages.log"; echo "vm32: installing the machine's packages failed"; exit 1; }
  # The initramfs must find the root disk on virtio.
  grep -qx virtio_blk "$root/etc/initramfs-tools/modules" ||
    printf 'virtio_pci\nvirtio_blk\next4\n' >>"$root/etc/initramfs-tools/modules"
  chroot "$root" update-initramfs -u -k all >>"$vm/packages.log" 2>&1 ||
    { tail -30 "$vm/packages.log"; echo "vm32: making the machine's initramfs failed"; exit 1; }
  unmount_all; trap - EXIT
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$root/etc/hosts"
  echo vm32 >"$root/etc/hostname"
  echo "${packages[*]}" >"$root/.velmorin-ready"
fi

# ---- 2. the disks: the root folder with the first process, and the repo with its builds ---
# The repo sits on a disk of its own, mounted inside at the same path, so that the paths
# CMake wrote into the builds hold there. mkfs.ext4 -d fills a new file system from a folder
# without mounting anything.
stage="$vm/stage"
rm -rf "$stage"
mkdir -p "$stage/build"
echo "vm32: copying the repo and its builds for the machine"
# Not the Wine prefix: the machine makes its own, with the 32-bit part this machine cannot.
tar -C "$REPO_ROOT" --exclude=./build -cf - . | tar -C "$stage" -xf -
tar -C "$BUILD_ROOT" --exclude=./wineprefix --exclude=./vm32 --exclude=./native -cf - . \
  | tar -C "$stage/build" -xf -
cp "$REPO_ROOT/scripts/vm32_init.sh" "$root/velmorin-vm32-init"
printf '%s\n' "$REPO_ROOT" "$@" >"$root/velmorin-vm32-args"

root_image="$vm/root.img" repo_image="$vm/repo.img" out="$vm/results.tar"
rm -f "$root_image" "$repo_image" "$out"
truncate -s "$(( $(du -sm "$root" | cut -f1) + 1024 ))M" "$root_image"
mkfs.ext4 -q -F -d "$root" "$root_image"
# Room for the Wine prefixes and everything the tests write.
truncate -s "$(( $(du -sm "$stage" | cut -f1) + 8192 ))M" "$repo_image"
mkfs.ext4 -q -F -d "$stage" "$repo_image"
rm -rf "$stage" "$root/velmorin-vm32-init" "$root/velmorin-vm32-args"
truncate -s 512M "$out"   # the machine writes its results here as one tar stream

# ---- 3. the run ---------------------------------------------------------------------------
kernel="$(ls "$root"/boot/vmlinuz-* | sort | tail -1)"
initrd="$(ls "$root"/boot/initrd.img-* | sort | tail -1)"
echo "vm32: booting $(basename "$kernel") under qemu (software emulation); console in $vm/console.log"
start=$(date +%s)
# An hour at most: the suites take a quarter of that, and a machine that hangs must not
# hold the test command for ever. Without SMAP: qemu 7.2 emulating it faults on the iretq
# with which Wine returns to a program's code, and the program dies in the kernel.
set +e
timeout 3600 qemu-system-x86_64 -accel tcg,thread=multi -cpu max,-smap -smp 2 -m 8G \
  -kernel "$kernel" -initrd "$initrd" \
  -append "root=/dev/vda rw console=ttyS0 panic=-1 init=/velmorin-vm32-init quiet" \
  -drive file="$root_image",format=raw,if=virtio -drive file="$repo_image",format=raw,if=virtio \
  -drive file="$out",format=raw,if=virtio \
  -nographic -no-reboot -nic none </dev/null | tee "$vm/console.log"
rc="${PIPESTATUS[0]}"
set -e
echo "vm32: the machine ran $(( $(date +%s) - start )) s$([ "$rc" = 124 ] && echo ": stopped after an hour")"

# ---- 4. the results --------------------------------------------------------------------------
rm -rf "$results"
mkdir -p "$results"
tar -C "$results" -xf "$out" 2>/dev/null || { echo "vm32: the machine left no results"; exit 1; }
rm -f "$root_image" "$repo_image" "$out"
status=0
for suite in i686 x64; do
  xml="$results/$suite/ctest-results.xml" selection=("$@")
  if [ "$suite" = x64 ]; then
    selection=("$@" -L needs32)
    # A selection that names no needs32 test ran none of them (as the test command counts).
    [ "$("$REPO_ROOT/scripts/ctest_counts.sh" --listed "$BUILD_ROOT/x64" "${selection[@]}")" -gt 0 ] || continue
  fi
  read -r p f s secs < <("$REPO_ROOT/scripts/ctest_counts.sh" "$BUILD_ROOT/$suite" "$xml" "${selection[@]}")
  echo "vm32: $suite: $p passed, $f failed, $s skipped, CTest time $secs s"
  [ "$f" = 0 ] || status=1
done
exit "$status"
