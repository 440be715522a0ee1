#!/usr/bin/env bash
# test-deb.sh — installs the built quirn .deb with apt-get, checks and runs the installed copy, then removes it again.
# Usage: test-deb.sh BUILD_DIR. Changes this machine's packages: run it as root (or with sudo) on a test machine.
set -euo pipefail
build=$(cd "$1" && pwd)
fixture=$(cd "$(dirname "$0")/../fixtures" && pwd)/rgb-2x2.bmp
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/quirn_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: $deb is missing (make package)"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
# A copy installed before this test stays; one the test installed goes again.
was_installed=$(dpkg-query -W -f='${Status}' quirn 2>/dev/null | grep -c 'install ok installed' || true)
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  [ "$was_installed" -ne 0 ] || "${sudo[@]}" apt-get purge -y -qq quirn >/dev/null || true
}
trap cleanup EXIT

echo "== $deb"
dpkg-deb -f "$deb" Package Version Architecture Section Depends
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq "$deb"

for f in /usr/bin/quirn /usr/bin/quirn-convert /usr/lib/quirn/quirn /usr/lib/quirn/quirn-convert \
         /usr/lib/quirn/libTransG32.so /usr/share/applications/quirn.desktop \
         /usr/share/icons/hicolor/scalable/apps/quirn.svg; do
  dpkg -L quirn | grep -qx "$f" || { echo "FAIL: the package does not hold $f"; exit 1; }
done
for f in /usr/lib/quirn/quirn /usr/lib/quirn/quirn-convert /usr/lib/quirn/libTransG32.so; do
  ! ldd "$f" | grep 'not found' || { echo "FAIL: $f misses a library the package should depend on"; exit 1; }
done

out=$(/usr/bin/quirn-convert --version)
case "$out" in *"$version"*) ;; *) echo "FAIL: quirn-convert --version printed \"$out\""; exit 1 ;; esac
mkdir "$work/out"
/usr/bin/quirn-convert --bmp-to png --dest "$work/out" "$fixture"
[ "$(head -c 8 "$work/out/rgb-2x2.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "FAIL: no PNG written"; exit 1; }
echo "PASS: the package installs, and its quirn-convert runs and converts"
