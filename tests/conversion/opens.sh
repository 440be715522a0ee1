#!/usr/bin/env bash
# opens.sh — quirn-convert opens each source file once, whichever way it is read (streamed, whole, refused, with metadata).
# Usage: opens.sh BUILD_DIR FIXTURES_DIR
set -uo pipefail
build=$(cd "$1" && pwd) fixtures=$(cd "$2" && pwd)
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }
strace -f -e trace=none true 2>/dev/null || { echo "SKIP: tracing is not allowed here"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
# One source for each way a file is read: rows streamed (JPEG, PNG, BMP, TIFF, WebP, HEIF, AVIF, JPEG XL), the
# whole picture (alpha), a JPEG kept as coded in a JPEG XL file, after a streamed read that failed (a JPEG cut short), a file refused (with
# the reason looked up), and orientations turned with metadata carried.
cp "$fixtures/orientation/orientation-6.jpg" "$work/src/turned.jpg"
cp "$fixtures/orientation/orientation-3.png" "$work/src/turned.png"
cp "$fixtures/orientation/orientation-5.tif" "$work/src/turned.tif"
cp "$fixtures/orientation/orientation-8.webp" "$work/src/turned.webp"
cp "$fixtures/rgb-2x2.bmp" "$work/src/plain.bmp"
cp "$fixtures/formats/tiff-rgba-quadrants-right-half-clear.tif" "$work/src/clear.tif"
cp "$fixtures/formats/webp-lossless-quadrants-right-half-clear.webp" "$work/src/clear.webp"
cp "$fixtures/formats/heif-quadrants.heic" "$work/src/quadrants.heic"
cp "$fixtures/formats/avif-quadrants.avif" "$work/src/quadrants.avif"
cp "$fixtures/formats/jxl-lossy-quadrants.jxl" "$work/src/quadrants.jxl"
cp "$fixtures/formats/jxl-lossless-quadrants-right-half-clear.jxl" "$work/src/clear.jxl"
cp "$fixtures/orientation/orientation-1.jpg" "$work/src/upright.jpg"
cp "$fixtures/png-truncated-idat.png" "$work/src/truncated.png"
cp "$fixtures/png-ihdr-65535x65535.png" "$work/src/huge.png"
cp "$fixtures/gif-huge-screen.gif" "$work/src/huge.gif"
size=$(stat -c %s "$fixtures/orientation/orientation-1.jpg")
head -c $((size * 2 / 3)) "$fixtures/orientation/orientation-1.jpg" >"$work/src/cut.jpg"

failures=0
run() { # name, then quirn-convert's options
  local name=$1; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  strace -f -qq -e trace=open,openat,openat2,creat -o "$work/trace" \
    "$build/bin/quirn-convert" "$@" --dest "$work/out" "$work"/src/* >"$work/report" 2>&1
  for source in "$work"/src/*; do
    local opens
    opens=$(grep -cF "\"$source\"" "$work/trace")
    if [ "$opens" -ne 1 ]; then
      echo "FAIL: $name: $(basename "$source") was opened $opens times"
      grep -F "\"$source\"" "$work/trace" | sed 's/^/  /'
      failures=$((failures + 1))
    fi
  done
}

run "to PNG" --bmp-to png --jpeg-to png --png-to jpeg --other-to png --jobs 1
run "to JPEG with metadata, two jobs" --bmp-to jpeg --jpeg-to recompress --png-to jpeg --other-to jpeg --keep-metadata --jobs 2
run "to JPEG XL, JPEG kept as coded" --bmp-to jxl --jpeg-to jxl --png-to jxl --other-to jxl --jobs 1
run "to WebP resized" --bmp-to webp --jpeg-to webp --png-to webp --other-to webp --resize 50% --jobs 1

if [ "$failures" -ne 0 ]; then
  echo "the last report:"; cat "$work/report"
  exit 1
fi
echo "every source opened once"
