#!/usr/bin/env bash
# peers.sh — times quirn-convert against ImageMagick, libvips and the djpeg|cjpeg floor on one photo set,
# and against the in-memory libjpeg-turbo limit (bench/jpeglimit.cpp) for the tasks that write JPEG.
# Usage: bench/peers.sh BUILD_DIR   (env: RUNS=3, PHOTOS=24, SCALE=400%; TASKS="jpeg-gray-jpeg ..." and
# TOOLS="quirn1 limit ..." run some of them; quirn-convert with its default jobs always runs; BEFORE=path of another
# quirn-convert, built from an earlier commit, adds it as the tool "before" for speed-ups measured in this run)
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${QUIRN_CORPUS:-$here/../shared/corpus}/kodak"
runs="${RUNS:-3}"; photos="${PHOTOS:-24}"; scale="${SCALE:-400%}"
cores="$(nproc)"
quirn="$build/bin/quirn-convert"
limit="$build/bench/jpeg-limit"
work="${TMPDIR:-/tmp}/quirn-peers"
[ -d "$corpus" ] || { echo "no photo set at $corpus (set QUIRN_CORPUS)"; exit 1; }
[ -x "$quirn" ] || { echo "build quirn-convert first: $quirn"; exit 1; }
[ -x "$limit" ] || { echo "build jpeg-limit first: $limit"; exit 1; }

# The photo set: each Kodak photo upscaled to about 6 megapixels, as JPEG, PNG and BMP, and HEIC, AVIF
# and WebP made by those formats' own encoders (made once, the first time a task needs them).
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
if [ ! -f "$set_dir/.newer" ] && [[ " ${TASKS:-heic} " =~ (heic|avif|webp) ]]; then
  rm -rf "$set_dir/heic" "$set_dir/avif" "$set_dir/webp"; mkdir -p "$set_dir/heic" "$set_dir/avif" "$set_dir/webp"
  for f in "$set_dir"/png/*.png; do
    n="$(basename "$f" .png)"
    heif-enc -q 85 "$f" -o "$set_dir/heic/$n.heic" >/dev/null
    avifenc -j 2 -s 8 --min 20 --max 24 "$f" "$set_dir/avif/$n.avif" >/dev/null
    cwebp -quiet -q 85 "$f" -o "$set_dir/webp/$n.webp"
  done
  touch "$set_dir/.newer"
fi
# Phone photos as they come: the HEIC set again, tagged Display P3 (the profile of fixtures/colour).
if [ ! -f "$set_dir/.p3" ] && [[ " ${TASKS:-heic-p3} " =~ heic-p3 ]]; then
  rm -rf "$set_dir/heic-p3"; mkdir -p "$set_dir/heic-p3"
  for f in "$set_dir"/png/*.png; do
    n="$(basename "$f" .png)"
    convert "$f" -profile "$here/fixtures/colour/display-p3.icc" "$work/p3.png"
    heif-enc -q 85 "$work/p3.png" -o "$set_dir/heic-p3/$n.heic" >/dev/null
  done
  touch "$set_dir/.p3"
fi
size="$(identify -format '%wx%h' "$(ls "$set_dir"/jpg/*.jpg | head -n1)")"
echo "photo set: $photos photos of $size, $runs runs each, $cores cores"

out="$work/out"
expected="$(ls "$set_dir"/jpg/*.jpg | wc -l)"
# Runs a command RUNS times in a fresh output folder; leaves "median_seconds peak_kib output_kib" in $result. A command that
# fails or leaves other than one output per photo stops the benchmark: a broken run would look fast.
measure() {
  local times=() peak=0 tf="$work/time.out" bytes=0
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out"; mkdir -p "$out"
    local t0 t1 m n
    t0=$(date +%s.%N)
    # GNU time writes the peak resident size to its own file, apart from the command's output.
    if ! /usr/bin/time -f '%M' -o "$tf" bash -c "$1" >/dev/null 2>"$work/stderr.out"; then
      echo "failed: $1" >&2; tail -n 5 "$work/stderr.out" >&2; exit 1
    fi
    t1=$(date +%s.%N)
    n="$(find "$out" -type f | wc -l)"
    [ "$n" -eq "$expected" ] || { echo "wrote $n files instead of $expected: $1" >&2; exit 1; }
    bytes="$(du -s -k --apparent-size "$out" | cut -f1)"
    times+=("$(echo "$t1 - $t0" | bc -l)")
    m="$(tail -n 1 "$tf")"
    if [ "$m" -gt "$peak" ]; then peak="$m"; fi
  done
  result="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') $peak $bytes"
}

# The in-memory limit: its own clock (the files are read first), RUNS times; leaves "median_seconds peak_kib"
# in $result like measure, and no output size.
measure_limit() { # QUALITY EXT
  local times=() peak=0 tf="$work/time.out" m
  for ((r = 0; r < runs; r++)); do
    if ! /usr/bin/time -f '%M' -o "$tf" "$limit" "$1" "$cores" "$set_dir/$2"/*."$2" > "$work/limit.out" 2>"$work/stderr.out"; then
      echo "failed: jpeg-limit $1 $2" >&2; tail -n 5 "$work/stderr.out" >&2; exit 1
    fi
    times+=("$(awk '{print $1}' "$work/limit.out")")
    m="$(tail -n 1 "$tf")"
    if [ "$m" -gt "$peak" ]; then peak="$m"; fi
  done
  result="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') $peak 0"
}

# Per-file tools get the same parallelism as quirn-convert's default.
each() { # each FOLDER 'command with {} for the input and OUT for the output folder' [EXT, when not the folder's name]
  echo "ls $set_dir/$1/*.${3:-$1} | xargs -P $cores -I{} sh -c '$2'"
}
each1() { echo "for f in $set_dir/$1/*.$1; do $(echo "$2" | sed 's/{}/$f/g'); done"; }

declare -A cmd limit_of
task_names=(${TASKS:-jpeg-gray-jpeg jpeg-negative-jpeg png-jpeg jpeg-png bmp-jpeg jpeg-edge-jpeg jpeg-emboss-jpeg
                     jpeg-mosaic-jpeg jpeg-circles-jpeg heic-jpeg avif-jpeg webp-jpeg jpeg-webp jpeg-resize-jpeg
                     png-resize-png png-resize-png-fast heic-p3-jpeg})
q="$quirn"
# Tasks writing JPEG at quality 80 and their sources, for the limit.
limit_of[jpeg-gray-jpeg]=jpg; limit_of[jpeg-negative-jpeg]=jpg; limit_of[png-jpeg]=png; limit_of[bmp-jpeg]=bmp
limit_of[jpeg-edge-jpeg]=jpg; limit_of[jpeg-emboss-jpeg]=jpg; limit_of[jpeg-mosaic-jpeg]=jpg; limit_of[jpeg-circles-jpeg]=jpg
cmd[jpeg-gray-jpeg,quirn]="$q --filter grayscale --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-gray-jpeg,quirn1]="$q --jobs 1 --filter grayscale --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-gray-jpeg,magick]="mogrify -path $out -colorspace Gray -quality 80 $set_dir/jpg/*.jpg"
cmd[jpeg-gray-jpeg,vips]="$(each jpg 'vips colourspace {} '$out'/$(basename {})[Q=80] b-w')"
cmd[jpeg-gray-jpeg,floor]="$(each1 jpg 'djpeg {} | cjpeg -quality 80 > '$out'/$(basename {})')"
cmd[jpeg-negative-jpeg,quirn]="$q --filter negative --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-negative-jpeg,quirn1]="$q --jobs 1 --filter negative --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-negative-jpeg,magick]="mogrify -path $out -negate -quality 80 $set_dir/jpg/*.jpg"
cmd[jpeg-negative-jpeg,vips]="$(each jpg 'vips invert {} '$out'/$(basename {})[Q=80]')"
cmd[jpeg-negative-jpeg,floor]="${cmd[jpeg-gray-jpeg,floor]}"
cmd[png-jpeg,quirn]="$q --png-to jpeg --quality 80 --dest $out $set_dir/png"
cmd[png-jpeg,quirn1]="$q --jobs 1 --png-to jpeg --quality 80 --dest $out $set_dir/png"
cmd[png-jpeg,magick]="mogrify -path $out -format jpg -quality 80 $set_dir/png/*.png"
cmd[png-jpeg,vips]="$(each png 'vips copy {} '$out'/$(basename {} .png).jpg[Q=80]')"
cmd[jpeg-png,quirn]="$q --jpeg-to png --png-level 1 --dest $out $set_dir/jpg"
cmd[jpeg-png,quirn1]="$q --jobs 1 --jpeg-to png --png-level 1 --dest $out $set_dir/jpg"
cmd[jpeg-png,magick]="mogrify -path $out -format png $set_dir/jpg/*.jpg"
cmd[jpeg-png,vips]="$(each jpg 'vips copy {} '$out'/$(basename {} .jpg).png')"
cmd[bmp-jpeg,quirn]="$q --bmp-to jpeg --quality 80 --dest $out $set_dir/bmp"
cmd[bmp-jpeg,quirn1]="$q --jobs 1 --bmp-to jpeg --quality 80 --dest $out $set_dir/bmp"
cmd[bmp-jpeg,magick]="mogrify -path $out -format jpg -quality 80 $set_dir/bmp/*.bmp"
cmd[bmp-jpeg,vips]="$(each bmp 'vips copy {} '$out'/$(basename {} .bmp).jpg[Q=80]')"
cmd[bmp-jpeg,floor]="$(each1 bmp 'cjpeg -quality 80 {} > '$out'/$(basename {} .bmp).jpg')"
# The filters that read neighbouring rows; no peer draws the same effect.
for f in edge emboss; do
  cmd[jpeg-$f-jpeg,quirn]="$q --filter $f --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
  cmd[jpeg-$f-jpeg,quirn1]="$q --jobs 1 --filter $f --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
done
mosaic="--filter mosaic --mosaic-size 8 --mosaic-style 2 --jpeg-to recompress --quality 80"
circles="--filter mosaic --mosaic-size 11 --mosaic-style 3 --jpeg-to recompress --quality 80"
cmd[jpeg-mosaic-jpeg,quirn]="$q $mosaic --dest $out $set_dir/jpg"
cmd[jpeg-mosaic-jpeg,quirn1]="$q --jobs 1 $mosaic --dest $out $set_dir/jpg"
cmd[jpeg-circles-jpeg,quirn]="$q $circles --dest $out $set_dir/jpg"
cmd[jpeg-circles-jpeg,quirn1]="$q --jobs 1 $circles --dest $out $set_dir/jpg"

# Shrinking to a long side of 1600: libvips' thumbnailer (its own shrink on load) as many at once as there are
# cores, and ImageMagick's Lanczos resize.
cmd[jpeg-resize-jpeg,quirn]="$q --resize 1600 --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-resize-jpeg,quirn1]="$q --jobs 1 --resize 1600 --jpeg-to recompress --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-resize-jpeg,vips]="$(each jpg 'vipsthumbnail {} --size 1600 -o '$out'/%s.jpg[Q=80]')"
cmd[jpeg-resize-jpeg,magick]="mogrify -path $out -resize 1600x1600 -quality 80 $set_dir/jpg/*.jpg"
cmd[png-resize-png,quirn]="$q --resize 1600 --png-to recompress --dest $out $set_dir/png"
cmd[png-resize-png,quirn1]="$q --jobs 1 --resize 1600 --png-to recompress --dest $out $set_dir/png"
cmd[png-resize-png,vips]="$(each png 'vipsthumbnail {} --size 1600 -o '$out'/%s.png')"
cmd[png-resize-png,magick]="mogrify -path $out -resize 1600x1600 -format png $set_dir/png/*.png"
# The same with Quirn's speed-first PNG (libvips writes PNG with little compression effort: compare out_MiB).
cmd[png-resize-png-fast,quirn]="$q --resize 1600 --png-to recompress --png-level 1 --dest $out $set_dir/png"
cmd[png-resize-png-fast,quirn1]="$q --jobs 1 --resize 1600 --png-to recompress --png-level 1 --dest $out $set_dir/png"
cmd[png-resize-png-fast,vips]="${cmd[png-resize-png,vips]}"
cmd[png-resize-png-fast,magick]="${cmd[png-resize-png,magick]}"
# The newer formats: HEIC, AVIF and WebP read and written as JPEG at quality 80, JPEG written as WebP.
for ext in heic avif webp; do
  cmd[$ext-jpeg,quirn]="$q --other-to jpeg --quality 80 --dest $out $set_dir/$ext"
  cmd[$ext-jpeg,quirn1]="$q --jobs 1 --other-to jpeg --quality 80 --dest $out $set_dir/$ext"
  cmd[$ext-jpeg,magick]="mogrify -path $out -format jpg -quality 80 $set_dir/$ext/*.$ext"
  cmd[$ext-jpeg,vips]="$(each $ext 'vips copy {} '$out'/$(basename {} .'$ext').jpg[Q=80]')"
done
# Display P3 HEIC photos into sRGB JPEG: Quirn turns the colours by default, libvips when asked.
cmd[heic-p3-jpeg,quirn]="$q --other-to jpeg --quality 80 --dest $out $set_dir/heic-p3"
cmd[heic-p3-jpeg,quirn1]="$q --jobs 1 --other-to jpeg --quality 80 --dest $out $set_dir/heic-p3"
cmd[heic-p3-jpeg,magick]="mogrify -path $out -format jpg -quality 80 -profile $here/fixtures/colour/srgb.icc $set_dir/heic-p3/*.heic"
cmd[heic-p3-jpeg,vips]="$(each heic-p3 'vips icc_transform {} '$out'/$(basename {} .heic).jpg[Q=80] srgb --embedded' heic)"
cmd[jpeg-webp,quirn]="$q --jpeg-to webp --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-webp,quirn1]="$q --jobs 1 --jpeg-to webp --quality 80 --dest $out $set_dir/jpg"
cmd[jpeg-webp,magick]="mogrify -path $out -format webp -quality 80 $set_dir/jpg/*.jpg"
cmd[jpeg-webp,vips]="$(each jpg 'vips copy {} '$out'/$(basename {} .jpg).webp[Q=80]')"

# The earlier build runs each task exactly as quirn-convert does.
if [ -n "${BEFORE:-}" ]; then
  [ -x "$BEFORE" ] || { echo "no quirn-convert at BEFORE=$BEFORE" >&2; exit 1; }
  for task in "${task_names[@]}"; do cmd[$task,before]="${cmd[$task,quirn]/#"$q"/$BEFORE}"; done
fi

printf '\n%-20s %-8s %10s %10s %10s %12s\n' task tool median_s peak_MiB out_MiB "ratio_to_quirn"
declare -A quirn_s quirn_peak limit_s
for task in "${task_names[@]}"; do
  # Measured in this shell, not a subshell, so that a failed command ends the benchmark.
  measure "${cmd[$task,quirn]}"; read -r base basemem baseout <<< "$result"
  quirn_s[$task]="$base"; quirn_peak[$task]="$basemem"
  for tool in quirn ${TOOLS:-quirn1 magick vips floor limit} ${BEFORE:+before}; do
    if [ "$tool" = quirn ]; then t="$base"; m="$basemem"; o="$baseout"
    elif [ "$tool" = limit ]; then
      [ -n "${limit_of[$task]:-}" ] || continue
      measure_limit 80 "${limit_of[$task]}"; read -r t m o <<< "$result"; limit_s[$task]="$t"
    else
      c="${cmd[$task,$tool]:-}"; [ -n "$c" ] || continue
      measure "$c"; read -r t m o <<< "$result"
    fi
    printf '%-20s %-8s %10.2f %10.1f %10.1f %12.2f\n' "$task" "$tool" "$t" "$(echo "$m / 1024" | bc -l)" \
      "$(echo "$o / 1024" | bc -l)" "$(echo "$t / $base" | bc -l)"
  done
done
echo
echo "quirn = quirn-convert with its default jobs ($cores); quirn1 = --jobs 1; floor = djpeg|cjpeg (full colour) or cjpeg alone;"
echo "limit = jpeg-limit: libjpeg-turbo decoding (libpng for PNG, a BMP's rows as they lie) and encoding the same"
echo "files in memory on $cores threads, files read before its clock starts."
echo "ratio_to_quirn above 1 means slower than quirn-convert; peak is the largest single process; out is the"
echo "outputs' total size (0 for the limit, which writes none).${BEFORE:+ before = $BEFORE.}"

printf '\n%-20s %10s %14s %10s %10s\n' task quirn_s quirn_peak_MiB limit_s quirn/limit
for task in "${task_names[@]}"; do
  peak="$(echo "${quirn_peak[$task]} / 1024" | bc -l)"
  if [ -n "${limit_s[$task]:-}" ]; then
    printf '%-20s %10.2f %14.1f %10.2f %10.2f\n' "$task" "${quirn_s[$task]}" "$peak" "${limit_s[$task]}" \
      "$(echo "${quirn_s[$task]} / ${limit_s[$task]}" | bc -l)"
  else
    printf '%-20s %10.2f %14.1f %10s %10s\n' "$task" "${quirn_s[$task]}" "$peak" - -
  fi
done
echo "quirn_peak_MiB: the peak resident size of one quirn-convert run over the set (target: at most 25 MiB)."

# How close the shrunk photos come to ImageMagick's Lanczos resize of the full decode: mean PSNR (dB) over the set.
mean_psnr() { # FOLDER_A FOLDER_B: files of the same names
  local sum=0 n=0 p
  for a in "$1"/*; do
    p="$(compare -metric PSNR "$a" "$2/$(basename "$a")" null: 2>&1 || true)"
    case "$p" in inf*) p=99;; esac
    sum="$(echo "$sum + ${p%% *}" | bc -l)"; n=$((n + 1))
  done
  echo "$sum / $n" | bc -l
}
if [[ " ${task_names[*]} " == *" jpeg-resize-jpeg "* ]]; then
  q_dir="$work/psnr/quirn"; v_dir="$work/psnr/vips"; r_dir="$work/psnr/reference"
  full_dir="$work/psnr/full"; sol_dir="$work/psnr/shrunk-on-load"; small_dir="$work/psnr/from-full"
  rm -rf "$work/psnr"; mkdir -p "$q_dir" "$v_dir" "$r_dir" "$full_dir" "$sol_dir" "$small_dir"
  # Lossless outputs, so that only the resampling is compared.
  "$q" --resize 1600 --jpeg-to png --dest "$q_dir" "$set_dir/jpg" > /dev/null
  for f in "$set_dir"/jpg/*.jpg; do
    n="$(basename "$f" .jpg)"
    vipsthumbnail "$f" --size 1600 -o "$v_dir/$n.png"
    convert "$f" -filter Lanczos -resize 1600x1600 "$r_dir/$n.png"
  done
  printf '\nmean PSNR against ImageMagick Lanczos of the full decode (long side 1600): quirn %.2f dB, vipsthumbnail %.2f dB\n' \
    "$(mean_psnr "$q_dir" "$r_dir")" "$(mean_psnr "$v_dir" "$r_dir")"
  # Shrink on load (DCT scaling 1/2 here) against the full decode and the resampler alone: the full decode goes
  # through a lossless BMP first, which has no shrink on load.
  "$q" --jpeg-to bmp --dest "$full_dir" "$set_dir/jpg" > /dev/null
  "$q" --resize 600 --jpeg-to png --dest "$sol_dir" "$set_dir/jpg" > /dev/null
  "$q" --resize 600 --bmp-to png --dest "$small_dir" "$full_dir" > /dev/null
  printf 'shrink on load (long side 600): mean PSNR %.2f dB against the full decode resampled\n' \
    "$(mean_psnr "$sol_dir" "$small_dir")"
fi
