#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, so it is
# quick when everything is there already. Run as root (or through sudo).
set -euo pipefail
# qemu, U-Boot, mtools and dosfstools: the firmware tests; dpkg-dev and file: the
# package's dependencies (dpkg-shlibdeps); groff-base renders the manual in the tests;
# lintian checks the package; fakeroot lets the package test install it into its own
# root without being root; libfmt-dev, valgrind and python3: the benchmarks and their
# instruction-count script (python3 also runs tests/fuzz/make-seeds.py); fdisk: sfdisk
# makes the partitioned disk images of the boot tool tests, and mount's losetup gives
# them a disk of 4096-byte sectors.
packages=(cmake ninja-build clang lld g++ libgtest-dev libbenchmark-dev libclang-rt-14-dev
          libfmt-dev valgrind python3 qemu-system-x86 u-boot-qemu mtools dosfstools dpkg-dev file groff-base
          lintian fakeroot fdisk mount)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
