#!/bin/bash
# vm32_init.sh - the first process of scripts/vm32.sh's virtual machine (handed over on a
# disk of the run's own files, which the root disk's /velmorin-vm32-boot unpacks and runs):
# mounts what a system needs and the repo's disk, makes a Wine prefix with its 32-bit part,
# runs the i686 suite and the x64 suite's tests labelled needs32 (the 32-bit setup program,
# the signed kit) as the test command runs them, writes their
# logs and JUnit XML onto the results disk as one tar stream as each suite ends (a later hang
# loses nothing), and powers the machine off. Its output goes to the console.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
ip link set lo up
hostname vm32

power_off() { sync; echo o >/proc/sysrq-trigger; sleep 60; }
mapfile -t words </velmorin-vm32-args   # the repo's path, then one ctest option a line
repo="${words[0]}" ctest_args=("${words[@]:1}")
# VELMORIN_STOP_AT: when the tests must have ended (seconds since 1970; the machine's clock
# is the host's); SOURCE_DATE_EPOCH: the commit's time, for pack_kit.sh.
source /velmorin-vm32-env
export VELMORIN_STOP_AT VELMORIN_RUN_TOKEN   # run_suites.sh: the stop time, the results' folder
[ -n "$SOURCE_DATE_EPOCH" ] && export SOURCE_DATE_EPOCH || unset SOURCE_DATE_EPOCH
mkdir -p "$repo"
# errors=panic: a write that fails (the host's disk full) stops the machine at once, and
# vm32.sh says why, instead of tests going on against a broken file system.
mount -o errors=panic /dev/vdb "$repo" || { echo "vm32: the repo's disk does not mount"; power_off; }
cd "$repo" || power_off
source scripts/env.sh
# The copy keeps its owner's uid, which root's git would refuse as "dubious ownership".
(cd / && git config --global --add safe.directory '*')
# 32-bit programs are what this machine is for: a test that finds them missing fails.
export VELMORIN_REQUIRE_32BIT=1

# Where the machine's time goes: each step says how long it took since the machine booted.
step() { echo "==== vm32: $(cut -d' ' -f1 /proc/uptime | cut -d. -f1) s since boot: $*"; }
step "$(uname -r), $(nproc) processors; making the Wine prefix $WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1 </dev/null
"$WINESERVER" -w
# The 64-bit setup test starts from a copy of this prefix as wineboot left it.
export VELMORIN_PRISTINE_WINEPREFIX="$BUILD_ROOT/pristine-wineprefix"
cp -a "$WINEPREFIX" "$VELMORIN_PRISTINE_WINEPREFIX"
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
step "the Wine prefix made"
scripts/check_32bit.sh

# Everything runs several times slower here than on a machine of its own: the tests' time
# limits (there against hangs, not for speed) are tripled in this copy of the builds; none
# runs past the stop time all the same.
find "$BUILD_ROOT/i686" "$BUILD_ROOT/x64" -name CTestTestfile.cmake \
  -exec perl -pi -e 's/\bTIMEOUT "(\d+)"/"TIMEOUT \"" . ($1 * 3) . "\""/ge' {} +

results=/tmp/results
# save SUITE: its XML and log onto the results disk, with those of the suites before it.
save() {
  mkdir -p "$results/$1"
  # The XML holds every test's output; the suite's log, the failures' in full.
  cp -a "$BUILD_ROOT/$1/ctest-run-$VELMORIN_RUN_TOKEN" "$results/$1/" 2>/dev/null
  cp "$BUILD_ROOT/$1/ctest-suite.log" "$results/$1/" 2>/dev/null
  tar -C "$results" -cf /dev/vdc . || echo "vm32: the results of $1 cannot be written to their disk"
  sync
}
# A suite that its selection names no test of runs nothing (scripts/run_suites.sh).
step "the i686 suite"
xvfb-run -a -s "-screen 0 1024x768x24" scripts/run_suites.sh i686 -- "${ctest_args[@]}"
save i686
step "the needs32 tests of the x86_64 suite"
xvfb-run -a -s "-screen 0 1024x768x24" scripts/run_suites.sh x64 -- "${ctest_args[@]}" -L needs32
save x64
step "done"
power_off
