#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: every file in its place and nothing else
# outside the prefix, the installed devpath runs from there, each installed header
# compiles on its own with the installed include folder; then the same rules with
# --prefix alone.
#   install.sh BUILD_DIR DESTDIR PREFIX PLAIN_PREFIX VERSION LIBDIR CXX HAS_IMAGE
set -euo pipefail
build=$1 destdir=$2 prefix=$3 plain_prefix=$4 version=$5 libdir=$6 cxx=$7 has_image=$8
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$destdir" "$plain_prefix"
mkdir -p "$(dirname "$destdir")" "$(dirname "$plain_prefix")"
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" > "$destdir.log" || fail "cmake --install failed"
root=$destdir$prefix

expected=(
  bin/devpath
  share/man/man1/devpath.1
  share/bash-completion/completions/devpath
  "$libdir/libdebugpath_host.a"
  "$libdir/libdevpath_core.a"
  "$libdir/cmake/debugpath/debugpathConfig.cmake"
  "$libdir/cmake/debugpath/debugpathConfigVersion.cmake"
  "$libdir/cmake/debugpath/debugpathTargets.cmake"
  include/debugpath/devicepath/DevicePath.h
  include/debugpath/platform/Uefi.h
  include/debugpath/platform/host/SimBootServices.h
  include/debugpath/tools/devpath/PathText.h
  include/debugpath/tools/devpath/LoadOption.h
)
case $has_image in
  ON | on | 1 | TRUE | true | YES | yes) expected+=(share/debugpath/debugpath.efi share/debugpath/debugpath.map) ;;
esac
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: $prefix/$file"
done
[ -x "$root/bin/devpath" ] || fail "$prefix/bin/devpath is not executable"
outside=$(find "$destdir" -mindepth 1 \( -path "$root" -o -path "$root/*" \) -prune -o -type f -print)
[ -z "$outside" ] || fail "installed outside $prefix: $outside"
# Nothing but headers under include/, and no source of the build tree.
stray=$(find "$root/include" -type f ! -name '*.h')
[ -z "$stray" ] || fail "not a header: $stray"

# The installed tool.
devpath=$root/bin/devpath
[ "$("$devpath" --version)" = "devpath $version" ] || fail "devpath --version: $("$devpath" --version)"
hex=$("$devpath" encode 'PciRoot(0x0)/Pci(0x1F,0x2)')
[ "$hex" = 02010c00d041030a0000000001010600021f7fff0400 ] || fail "installed devpath encode: $hex"
text=$("$devpath" decode "$hex")
[ "$text" = 'PciRoot(0x0)/Pci(0x1F,0x2)' ] || fail "installed devpath decode: $text"

# Each header stands on its own with only the installed include folder.
includes=$root/include/debugpath
find "$includes" -name '*.h' -print0 |
  xargs -0 -n 1 -P 4 "$cxx" -std=c++20 -fsyntax-only -I "$includes" -x c++ ||
  fail "an installed header does not compile on its own"

# The same rules with a plain prefix.
cmake --install "$build" --prefix "$plain_prefix" > "$plain_prefix.log" || fail "cmake --install --prefix failed"
[ "$("$plain_prefix/bin/devpath" --version)" = "devpath $version" ] || fail "devpath under --prefix does not run"
[ -f "$plain_prefix/share/man/man1/devpath.1" ] || fail "no manual under --prefix"
echo "installed $(find "$root" -type f | wc -l) files under $prefix"
