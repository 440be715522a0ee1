#!/usr/bin/env bash
# test-deb.sh — installs the built quirn .deb into a fresh minimal Debian 12 root and runs the installed programs there.
# Usage: test-deb.sh BUILD_DIR. debootstrap builds the root from the package source apt uses on this machine, apt-get
# installs the .deb inside it (resolving every dependency on a system that has nothing else), quirn-convert converts a
# picture and quirn starts offscreen and stays up with its window. Needs root (or sudo) for debootstrap, chroot and
# mount; the root and its mounts are removed again however the script ends. QUIRN_ROOT_KEEP=1 keeps the root.
set -euo pipefail
started=$SECONDS
build=$(cd "$1" && pwd)
fixture=$(cd "$(dirname "$0")/../fixtures" && pwd)/rgb-2x2.bmp
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/quirn_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: $deb is missing (make package)"; exit 1; }
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# The package source apt uses here: deb822 files (URIs, Suites, Components) or one-line entries. Every suite
# of the release (updates, security) goes into the root, the release's own one is the one debootstrap reads.
sources=$(
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '/^[[:space:]]*#/ {next}
         /^[[:space:]]*$/ {if (types ~ /(^| )deb( |$)/ && uris) for (s in suites) print uris, suites[s], comps; types=""; uris=""; comps=""; delete suites; next}
         /^Types:/ {sub(/^Types:[[:space:]]*/, ""); types=$0}
         /^URIs:/ {uris=$2}
         /^Suites:/ {for (i = 2; i <= NF; i++) suites[i]=$i}
         /^Components:/ {sub(/^Components:[[:space:]]*/, ""); comps=$0}
         END {if (types ~ /(^| )deb( |$)/ && uris) for (s in suites) print uris, suites[s], comps}' "$f"
  done
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+)[[:space:]]+(.*)$/\2 \3 \4/p'
)
mirror=$(awk -v suite="$suite" '$2 == suite {print $1; exit}' <<<"$sources")
[ -n "$mirror" ] || { echo "FAIL: no apt source for $suite in /etc/apt/sources.list*"; exit 1; }

root=$(mktemp -d /var/tmp/quirn-root.XXXXXX)
chmod 755 "$root" # apt's download user must reach the root's lists
mounts=()
cleanup() {
  local status=$?
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do "${sudo[@]}" umount "${mounts[i]}" || "${sudo[@]}" umount -l "${mounts[i]}" || true; done
  if [ "${QUIRN_ROOT_KEEP:-0}" = 1 ]; then echo "kept $root"; else
    # Only after every mount is gone: never delete through a mount into this machine.
    if ! grep -q " $root/" /proc/mounts; then "${sudo[@]}" rm -rf --one-file-system "$root"; fi
  fi
  echo "== $((SECONDS - started)) s in all"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM
in_root() { "${sudo[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== debootstrap --variant=minbase $suite from $mirror"
"${sudo[@]}" debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; echo "FAIL: debootstrap"; exit 1; }
rm -f "$root.log"
echo "   $((SECONDS - started)) s"
awk '{print "deb", $0}' <<<"$sources" | "${sudo[@]}" tee "$root/etc/apt/sources.list" >/dev/null
# No service a dependency brings may start inside the root.
printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$root/usr/sbin/policy-rc.d" >/dev/null
"${sudo[@]}" chmod 755 "$root/usr/sbin/policy-rc.d"
# Mounted in this order and unmounted in the reverse one: /proc, /dev, /dev/pts (apt's log needs a terminal).
for m in proc dev dev/pts; do
  case $m in
    proc) "${sudo[@]}" mount -t proc proc "$root/proc" ;;
    *) "${sudo[@]}" mount --bind "/$m" "$root/$m" ;;
  esac
  mounts+=("$root/$m")
done
"${sudo[@]}" cp "$deb" "$fixture" "$root/tmp/"

echo "== apt-get install ./$(basename "$deb") (without recommended packages)"
in_root apt-get update -qq
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./$(basename "$deb")" >/dev/null
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' quirn
echo "   $((SECONDS - started)) s"

echo "== the installed quirn-convert"
out=$(in_root quirn-convert --version)
case "$out" in *"$version"*) ;; *) echo "FAIL: quirn-convert --version printed \"$out\""; exit 1 ;; esac
in_root mkdir /tmp/out
in_root quirn-convert --bmp-to png --dest /tmp/out /tmp/rgb-2x2.bmp
[ "$(head -c 8 "$root/tmp/out/rgb-2x2.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  { echo "FAIL: no PNG written"; exit 1; }
for f in /usr/share/man/man1/quirn-convert.1.gz /usr/share/bash-completion/completions/quirn-convert; do
  [ -f "$root$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done

echo "== the installed quirn, offscreen, with the picture"
# It must reach its window and stay there: a missing library, plug-in or codec library ends it at once.
"${sudo[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR=/tmp/runtime /bin/sh -c 'mkdir -m 700 -p /tmp/runtime; exec quirn /tmp/rgb-2x2.bmp' \
  >"$root/tmp/quirn.log" 2>&1 &
gui=$!
sleep 5
if ! kill -0 "$gui" 2>/dev/null; then
  wait "$gui" && status=0 || status=$?
  cat "$root/tmp/quirn.log"; echo "FAIL: quirn ended with status $status before 5 s"; exit 1
fi
kill "$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true
if [ -s "$root/tmp/quirn.log" ]; then echo "quirn said:"; cat "$root/tmp/quirn.log"; fi
echo "PASS: on a fresh $suite root the package installs with apt-get, quirn-convert converts and quirn opens its window"
