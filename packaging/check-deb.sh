#!/usr/bin/env bash
# check-deb.sh — lintian on the built .deb and appstreamcli on its AppStream file; fails on an error of either.
# Usage: check-deb.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/quirn_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: $deb is missing"; exit 1; }
status=0
echo "== appstreamcli validate quirn.metainfo.xml"
appstreamcli validate --no-net --pedantic "$here/quirn.metainfo.xml" || status=1
echo "== lintian $(basename "$deb")"
# Errors fail the check; warnings and notes are printed for the reader (README lists why each stays).
lintian --info --display-level '>=info' --fail-on error "$deb" || status=1
exit $status
