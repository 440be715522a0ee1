#!/usr/bin/env bash
# fuzz.sh — runs every fuzzer of a fuzz build for a given number of seconds, seeded from the corpora.
set -euo pipefail
build="$1"; seconds="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${QUIRN_CORPUS:-$here/../shared/corpus}"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-crashes"
for fuzzer in "$build"/fuzz/fuzz_*; do
  name="$(basename "$fuzzer")"
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  seeds=()
  case "$name" in
    fuzz_loadpicture) seeds=("$corpus/bmpsuite" "$corpus/gif-ico" "$corpus/libjpeg-turbo" "$here/fixtures") ;;
    fuzz_loadpng) seeds=("$corpus/pngsuite" "$here/fixtures") ;;
    fuzz_pngrows) seeds=("$corpus/pngsuite" "$here/fixtures") ;;
    fuzz_rowsource) seeds=("$corpus/pngsuite" "$corpus/libjpeg-turbo" "$here/fixtures") ;;
    fuzz_rowdeflate) seeds=("$here/fixtures/fuzz-seeds/rows") ;;
    fuzz_bmp) seeds=("$corpus/bmpsuite" "$here/fixtures/fuzz-seeds/bmp") ;;
    fuzz_configfile) seeds=("$here/fixtures/fuzz-seeds/config") ;;
    fuzz_listfile) seeds=("$here/fixtures/fuzz-seeds/list") ;;
    fuzz_tiff | fuzz_webp | fuzz_heif | fuzz_jxl) seeds=("$here/fixtures/formats" "$here/fixtures/colour") ;;
    fuzz_colourprofile) seeds=("$here/fixtures/colour") ;;
    fuzz_exifinfo) seeds=("$here/fixtures/fuzz-seeds/exif") ;;
    *) seeds=("$here/fixtures") ;;
  esac
  existing=()
  for s in "${seeds[@]}"; do [ -d "$s" ] && existing+=("$s"); done
  echo "== $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="$build/fuzz-crashes/$name-" "$work" "${existing[@]}" 2>&1 | tail -n 5
done
echo "Crashing inputs, if any, are in $build/fuzz-crashes"
