#!/usr/bin/env bash
# install.sh — installs the build into a temporary prefix and checks the layout, the launchers and the menu entry.
# Usage: install.sh BUILD_DIR VERSION (CMAKE names the cmake to run, if not the one on PATH)
set -uo pipefail
build=$1 version=$2
fixture=$(cd "$(dirname "$0")/../../fixtures" && pwd)/rgb-2x2.bmp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

# The program folder: executables and the codec library side by side.
for f in quirn quirn-convert; do
  [ -f "$prefix/lib/quirn/$f" ] && [ -x "$prefix/lib/quirn/$f" ] || fail "lib/quirn/$f is not an executable file"
done
[ -f "$prefix/lib/quirn/libTransG32.so" ] || fail "lib/quirn/libTransG32.so is missing"

# Launchers are relative links into the program folder, so the tree works wherever it is unpacked.
for f in quirn quirn-convert; do
  link=$prefix/bin/$f
  if [ ! -L "$link" ]; then fail "bin/$f is not a symbolic link"; continue; fi
  case "$(readlink "$link")" in /*) fail "bin/$f points to an absolute path: $(readlink "$link")" ;; esac
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/lib/quirn/$f")" ] || fail "bin/$f leads to $(readlink -f "$link")"
done

# Installed files keep no path into the build tree, and every library they link resolves on the system.
for f in quirn quirn-convert libTransG32.so; do
  file=$prefix/lib/quirn/$f
  [ -f "$file" ] || continue
  if readelf -d "$file" | grep -E 'RPATH|RUNPATH' | grep -qF "$(cd "$build" && pwd)"; then
    fail "$f keeps a run path into the build tree"
  fi
  if ldd "$file" | grep -q 'not found'; then
    fail "$f links a library that is not found:"; ldd "$file" | grep 'not found'
  fi
done
for f in quirn quirn-convert; do
  ! ldd "$prefix/lib/quirn/$f" | grep -q TransG32 || fail "$f links the codec library instead of loading it from its folder"
done

# The converter, started through its launcher, reports the version and finds its codec library.
out=$("$prefix/bin/quirn-convert" --version 2>&1)
case "$out" in *"$version"*) ;; *) fail "quirn-convert --version printed \"$out\", not $version" ;; esac

# A 2 x 2 BMP to PNG and to JPEG: both encoders live in the codec library.
for format in png jpeg; do
  mkdir -p "$work/out/$format"
  "$prefix/bin/quirn-convert" --bmp-to "$format" --dest "$work/out/$format" --jobs 1 "$fixture" >"$work/convert.log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || { fail "converting to $format exited with $status"; cat "$work/convert.log"; }
done
[ "$(head -c 8 "$work/out/png/rgb-2x2.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG written"
[ "$(head -c 3 "$work/out/jpeg/rgb-2x2.jpg" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = ffd8ff ] || fail "no JPEG written"

# The menu entry and the icons where the freedesktop rules look for them.
entry=$prefix/share/applications/quirn.desktop
[ -f "$entry" ] || fail "share/applications/quirn.desktop is missing"
[ -f "$prefix/share/icons/hicolor/scalable/apps/quirn.svg" ] || fail "the scalable icon is missing"
for size in 48 128 256; do
  png=$prefix/share/icons/hicolor/${size}x$size/apps/quirn.png
  # The PNG header holds the width and the height as 32-bit big-endian numbers at bytes 16 to 23.
  want=$(printf '%08x%08x' "$size" "$size")
  [ "$(od -An -tx1 -j16 -N8 "$png" 2>/dev/null | tr -d ' \n')" = "$want" ] || fail "icon ${size}x$size is missing or another size"
done
if [ -f "$entry" ]; then
  grep -qx 'Icon=quirn' "$entry" || fail "the entry names another icon"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec_program" ] || fail "the entry starts \"$exec_program\", which is not in bin"
  grep -q '^Exec=.* %f$' "$entry" || fail "the entry does not pass one file (%f)"
  for type in image/bmp image/jpeg image/gif image/png image/vnd.microsoft.icon image/tiff image/webp image/heic image/heif image/avif; do
    grep -q "^MimeType=.*$type;" "$entry" || fail "the entry does not offer $type"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  else
    echo "SKIP: desktop-file-validate is not installed (desktop-file-utils); the entry was not validated"
  fi
fi

# Manual pages where man finds them, compressed; completion where bash-completion loads it; the rest.
for page in quirn quirn-convert; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "share/man/man1/$page.1.gz is missing or not gzip"
done
for f in share/bash-completion/completions/quirn-convert share/metainfo/quirn.metainfo.xml \
         share/doc/quirn/copyright share/doc/quirn/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f is missing"
done

[ "$failures" -eq 0 ] && echo "PASS: installed layout, launchers and menu entry"
[ "$failures" -eq 0 ]
