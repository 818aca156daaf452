#!/usr/bin/env bash
# The Debian package, in three steps that share WORK:
#   deb.sh build   BUILD_DIR WORK VERSION  cpack -G DEB; the fields and the file list
#   deb.sh install BUILD_DIR WORK VERSION CONSUMER GENERATOR MAKE_PROGRAM CXX
#                                          dpkg -i into an empty root with an admin
#                                          folder of its own, devpath --version from
#                                          there, the consumer project built against
#                                          the package's library, dpkg --purge,
#                                          nothing left behind
#   deb.sh lintian BUILD_DIR WORK VERSION  lintian reports no error
# The machine's own dpkg database and file system are never touched: dpkg gets
# --instdir and --admindir under WORK, the admin folder holding only the package's
# dependencies as this machine has them, so that they resolve as they would here.
set -euo pipefail
step=$1 build=$2 work=$3 version=$4
here=$(dirname "$(realpath "$0")")
fail() { echo "FAIL: $*" >&2; exit 1; }
export PATH=$PATH:/usr/sbin:/sbin  # dpkg wants ldconfig and start-stop-daemon on PATH

package() {
  local found=("$work"/package/debugpath_"$version"_*.deb)
  [ -f "${found[0]}" ] || fail "no package in $work/package (run the package_deb test first)"
  echo "${found[0]}"
}

case $step in
  build)
    rm -rf "$work"
    mkdir -p "$work/package"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; fail "cpack failed"; }
    deb=$(package)
    [ "$(dpkg-deb -f "$deb" Package)" = debugpath ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    names=$(tr ',' '\n' <<< "$depends" | awk '{print $1}')
    for library in libc6 libstdc++6; do
      grep -Fxq "$library" <<< "$names" || fail "Depends lacks $library: $depends"
    done
    contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
    for file in ./usr/bin/devpath ./usr/share/man/man1/devpath.1.gz ./usr/share/bash-completion/completions/devpath \
      ./usr/share/doc/debugpath/copyright ./usr/share/doc/debugpath/changelog.gz \
      ./usr/lib/cmake/debugpath/debugpathConfig.cmake ./usr/include/debugpath/tools/devpath/PathText.h; do
      grep -Fxq "$file" <<< "$contents" || fail "the package lacks $file"
    done
    ! grep -q '^\./usr/local' <<< "$contents" || fail "the package installs into /usr/local"
    echo "built $(basename "$deb"): $(grep -vc '/$' <<< "$contents") files"
    ;;

  install)
    deb=$(package)
    root=$work/root admin=$work/admin
    rm -rf "$root" "$admin"
    mkdir -p "$root" "$admin/info" "$admin/updates" "$admin/triggers"
    : > "$admin/status"
    : > "$admin/available"
    # The package's dependencies as this machine has them, and nothing else.
    for dependency in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}'); do
      dpkg-query -s "$dependency" >> "$admin/status" || fail "dependency $dependency is not installed here"
      echo >> "$admin/status"
      for list in /var/lib/dpkg/info/"$dependency".list /var/lib/dpkg/info/"$dependency":*.list; do
        [ -f "$list" ] && cp "$list" "$admin/info/"
      done
    done
    dpkg_cmd=(dpkg --instdir="$root" --admindir="$admin" --log=/dev/null)
    if [ "$(id -u)" -ne 0 ]; then
      command -v fakeroot > /dev/null || { echo "SKIP: not root and no fakeroot"; exit 77; }
      dpkg_cmd=(fakeroot "${dpkg_cmd[@]}" --force-not-root)
    fi
    "${dpkg_cmd[@]}" -i "$deb" || fail "dpkg -i failed"
    status=$(dpkg-query --admindir="$admin" -W -f='${Status}' debugpath)
    [ "$status" = "install ok installed" ] || fail "status after dpkg -i: $status"
    reported=$("$root/usr/bin/devpath" --version) || fail "the installed devpath does not run"
    [ "$reported" = "devpath $version" ] || fail "devpath --version: $reported"
    text=$("$root/usr/bin/devpath" decode 02010c00d041030a0000000001010600021f7fff0400)
    [ "$text" = 'PciRoot(0x0)/Pci(0x1F,0x2)' ] || fail "the installed devpath decodes to '$text'"
    # The package's static libraries (stripped) and CMake package serve a consumer.
    bash "$here/consumer.sh" "$5" "$root/usr" "$work/consumer" "$6" "$7" "$8" > "$work/consumer.log" 2>&1 ||
      { cat "$work/consumer.log"; fail "the consumer project does not build against the package"; }
    "${dpkg_cmd[@]}" --purge debugpath || fail "dpkg --purge failed"
    left=$(find "$root" -mindepth 1 ! -type d)
    [ -z "$left" ] || fail "left behind after dpkg --purge: $left"
    status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' debugpath 2> /dev/null || true)
    [ -z "$status" ] || [ "$status" = "pn " ] || fail "status after dpkg --purge: '$status'"
    echo "installed, ran '$reported', built the consumer against it, purged"
    ;;

  lintian)
    deb=$(package)
    command -v lintian > /dev/null || fail "lintian is not installed (cmake/install-deps.sh installs it)"
    mkdir -p "$work/lintian-tmp"
    report=$(TMPDIR=$work/lintian-tmp lintian --fail-on error --display-info "$deb" 2>&1) && status=0 || status=$?
    echo "$report"
    [ "$status" -eq 0 ] || fail "lintian reports errors (exit $status)"
    ! grep -q '^E: ' <<< "$report" || fail "lintian reports errors"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
