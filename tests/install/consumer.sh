#!/usr/bin/env bash
# Configures and builds tests/consumer against the installed CMake package only, and
# runs its tests.
#   consumer.sh SOURCE PREFIX WORK GENERATOR MAKE_PROGRAM CXX
set -euo pipefail
source=$1 prefix=$2 work=$3 generator=$4 make_program=$5 cxx=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
cmake -S "$source" -B "$work" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF || fail "configure failed"
found=$(sed -n 's/^debugpath_DIR:PATH=//p' "$work/CMakeCache.txt")
case $found in
  "$prefix"/*) ;;
  *) fail "found the package at '$found', not under $prefix" ;;
esac
cmake --build "$work" || fail "build failed"
ctest --test-dir "$work" --output-on-failure --no-tests=error || fail "the consumer's tests failed"
