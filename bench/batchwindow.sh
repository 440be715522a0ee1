#!/usr/bin/env bash
# batchwindow.sh — times the batch window's 変換 over the photo set bench/peers.sh uses (the Kodak photos upscaled
# to about 6 megapixels, JPEG recompressed at quality 80), and with BEFORE_REV=commit the same window built from
# that commit, in this run, with the ratio and a byte-for-byte comparison of the two output folders.
# Usage: bench/batchwindow.sh BUILD_DIR   (env: RUNS=3, PHOTOS=24, SCALE=400%, BEFORE_REV=commit)
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${QUIRN_CORPUS:-$here/../shared/corpus}/kodak"
runs="${RUNS:-3}"; photos="${PHOTOS:-24}"; scale="${SCALE:-400%}"
work="${TMPDIR:-/tmp}/quirn-peers"
[ -d "$corpus" ] || { echo "no photo set at $corpus (set QUIRN_CORPUS)"; exit 1; }
now="$build/bench/bench_batchwindow"
[ -x "$now" ] || { echo "build bench_batchwindow first: $now"; exit 1; }

# The photo set, made as bench/peers.sh makes it (and shared with it).
set_dir="$work/set-$photos-${scale%\%}"
if [ ! -f "$set_dir/.done" ]; then
  rm -rf "$set_dir"; mkdir -p "$set_dir/jpg" "$set_dir/png" "$set_dir/bmp"
  for f in $(ls "$corpus"/kodim*.png | head -n "$photos"); do
    n="$(basename "$f" .png)"
    convert "$f" -filter Lanczos -resize "$scale" -depth 8 "$set_dir/png/$n.png"
    convert "$set_dir/png/$n.png" -quality 92 "$set_dir/jpg/$n.jpg"
    convert "$set_dir/png/$n.png" -type TrueColor "BMP3:$set_dir/bmp/$n.bmp"
  done
  touch "$set_dir/.done"
fi

before=""
if [ -n "${BEFORE_REV:-}" ]; then
  "$here/bench/build-revision.sh" "$BEFORE_REV" "$build-before" bench_batchwindow
  before="$build-before/bench/bench_batchwindow"
fi

# One timed window run of PROGRAM into a fresh folder $work/window-NAME; prints its seconds.
once() { # NAME PROGRAM
  local out="$work/window-$1" t
  rm -rf "$out"; mkdir -p "$out"
  t="$("$2" "$out" "$set_dir"/jpg/*.jpg | sed -n 's/.* in \([0-9.]*\) s .*/\1/p')"
  [ -n "$t" ] || { echo "the window run of $2 failed" >&2; exit 1; }
  echo "$t"
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "photo set: $(ls "$set_dir"/jpg/*.jpg | wc -l) JPEG photos of $(identify -format '%wx%h' "$(ls "$set_dir"/jpg/*.jpg | head -n1)"), $runs runs each, $(nproc) cores"
# The two windows take turns, so a machine growing busier or quieter weighs on both alike.
now_times=(); before_times=()
for ((r = 0; r < runs; r++)); do
  now_times+=("$(once now "$now")")
  [ -n "$before" ] && before_times+=("$(once before "$before")")
done
t_now="$(printf '%s\n' "${now_times[@]}" | median)"
printf '%-10s %10.2f s\n' now "$t_now"
if [ -n "$before" ]; then
  t_before="$(printf '%s\n' "${before_times[@]}" | median)"
  printf '%-10s %10.2f s\n' before "$t_before"
  printf 'speed-up (before / now): %.2f\n' "$(echo "$t_before / $t_now" | bc -l)"
  if diff -r "$work/window-now" "$work/window-before" >/dev/null; then echo "outputs: the same bytes"
  else echo "outputs: DIFFER"; exit 1; fi
fi
