#!/usr/bin/env bash
# memory.sh — peak memory of quirn-convert over a long list of large pictures, against one picture's size.
# Usage: bench/memory.sh BUILD_DIR   (env: COUNT=500, SHORT=20, SIZE=6000x4000, JOBS="1 default",
# SOURCE=jpeg|bmp)
# One photo is upscaled to SIZE once and listed COUNT times in a list file; each run re-compresses the
# list (SOURCE=bmp: converts a 24-bit BMP of it to JPEG) with --on-existing rename into a fresh
# temporary folder (about 4 MB per output), once with a short list of SHORT entries and once with the
# whole list, so growth per file shows as a difference. A BMP of 6000x4000 is 72 MB: use a smaller
# COUNT with it.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${QUIRN_CORPUS:-$here/../shared/corpus}/kodak"
count="${COUNT:-500}"; short="${SHORT:-20}"; size="${SIZE:-6000x4000}"; jobs_list="${JOBS:-1 default}"
source_type="${SOURCE:-jpeg}"
case "$source_type" in
  jpeg) ext=jpg; convert_to=(--jpeg-to recompress); image_type=() ;;
  bmp) ext=bmp; convert_to=(--bmp-to jpeg); image_type=(-type TrueColor) ;;
  *) echo "SOURCE is jpeg or bmp"; exit 2 ;;
esac
quirn="$build/bin/quirn-convert"
work="${TMPDIR:-/tmp}/quirn-memory"
[ -x "$quirn" ] || { echo "build quirn-convert first: $quirn (make bench)"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed to make the picture"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed"; exit 1; }

mkdir -p "$work"
picture="$work/big-$size.$ext"
if [ ! -f "$picture" ]; then
  format="$ext:"; [ "$ext" = bmp ] && format="BMP3:" # a plain 40-byte header, 24 bits
  if [ -f "$corpus/kodim01.png" ]; then
    convert "$corpus/kodim01.png" -filter Lanczos -resize "$size!" "${image_type[@]}" -quality 92 "$format$picture"
  else
    convert -size "$size" plasma:fractal "${image_type[@]}" -quality 92 "$format$picture"
  fi
fi
w="${size%x*}"; h="${size#*x}"
one_mib=$(( w * h * 4 / 1048576 ))

make_list() { # $1 entries -> list path
  local list="$work/list-$ext-$1.qlf"
  : > "$list"
  for ((i = 0; i < $1; i++)); do printf '%s\r\n%s\r\n' "$picture" "big.$ext" >> "$list"; done
  echo "$list"
}

# Prints the peak resident set in MiB of one run; the outputs are removed afterwards.
run() { # $1 list, $2 jobs
  local out="$work/out"; rm -rf "$out"; mkdir -p "$out"
  local jobs=(); [ "$2" = default ] || jobs=(--jobs "$2")
  local log="$work/time.log" t0 t1
  t0=$(date +%s)
  /usr/bin/time -v "$quirn" "${jobs[@]}" "${convert_to[@]}" --on-existing rename --dest "$out" "$1" \
    > "$work/report.txt" 2> "$log" || { echo "quirn-convert failed:"; tail -n 30 "$log"; exit 1; }
  t1=$(date +%s)
  local written; written=$(grep -c '^OK ' "$work/report.txt" || true)
  local entries; entries=$(( $(wc -l < "$1") / 2 ))
  [ "$written" -eq "$entries" ] || { echo "only $written of $entries written"; exit 1; }
  local kib; kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$(( kib / 1024 )) $(( t1 - t0 ))"
  rm -rf "$out"
}

echo "picture: $size $source_type, one picture as 32-bit pixels = $one_mib MiB; $(nproc) cores"
short_list="$(make_list "$short")"
long_list="$(make_list "$count")"
for jobs in $jobs_list; do
  read -r peak_short secs_short < <(run "$short_list" "$jobs")
  read -r peak_long secs_long < <(run "$long_list" "$jobs")
  ratio=$(awk -v p="$peak_long" -v o="$one_mib" 'BEGIN { printf "%.2f", p / o }')
  growth=$(awk -v a="$peak_long" -v b="$peak_short" 'BEGIN { printf "%+.1f%%", (a - b) * 100 / b }')
  echo "jobs $jobs: peak $peak_long MiB over $count files ($secs_long s) = $ratio x one picture;" \
       "$short files: $peak_short MiB ($secs_short s); growth from $short to $count files: $growth"
done
