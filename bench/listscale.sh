#!/usr/bin/env bash
# listscale.sh — reading and planning a long path list: quirn-convert's peak memory and time until its first
# conversion starts, for generated lists of 100,000 to 10,000,000 paths, as shard 1 of 100 and without shards.
# Usage: bench/listscale.sh BUILD_DIR   (env: SIZES="100000 1000000 10000000"; BEFORE=path of another
# quirn-convert, built from an earlier commit, runs beside it in the same run; lists longer than BEFORE_MAX=1000000
# paths are not given to it, as an earlier build may need many gigabytes for them: its figures there are
# estimated in proportion from the longest list it ran, marked ~)
set -euo pipefail
build="$(cd "$1" && pwd)"
quirn="$build/bin/quirn-convert"
before="${BEFORE:-}"
sizes="${SIZES:-100000 1000000 10000000}"
before_max="${BEFORE_MAX:-1000000}"
work="${TMPDIR:-/tmp}/quirn-listscale"
ticks="$(getconf CLK_TCK)"
[ -x "$quirn" ] || { echo "build quirn-convert first: $quirn"; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no quirn-convert at BEFORE=$before"; exit 1; }
mkdir -p "$work/out"
: >"$work/empty.ini" # settings from the options alone

# A list of COUNT photos of an archive: dated folders of 1000 files each from a few cameras, about 90
# characters a path. None of them exists, so no disk is filled; made once and kept in $work.
make_list() { # COUNT -> path of the list
  local list="$work/paths-$1.txt"
  if [ ! -s "$list" ]; then
    awk -v n="$1" 'BEGIN {
      for (i = 0; i < n; i++) {
        f = int(i / 1000)
        printf "/srv/archive/photos/%04d/%04d-%02d-%02d/camera-%02d/IMG_%04d%02d%02d_%06d_%07d.jpg\n",
          2000 + f % 25, 2000 + f % 25, 1 + f % 12, 1 + f % 28, f % 7, 2000 + f % 25, 1 + f % 12, 1 + f % 28, (i * 7919) % 1000000, i
      }
    }' >"$list.part"
    mv "$list.part" "$list"
  fi
  echo "$list"
}

# One quirn-convert over LIST (with --shard SHARD when given) until its first report line: the processor
# seconds it used by then (it plans on one thread), the wall seconds and its peak resident set in MiB,
# read from /proc before it is ended. Prints "cpu wall MiB".
measure() { # BINARY LIST [SHARD]
  local fifo="$work/lines" t0 t1 pid cpu peak line
  rm -f "$fifo"
  mkfifo "$fifo"
  t0=$(date +%s.%N)
  "$1" --config "$work/empty.ini" --jobs 1 --json --on-existing rename --dest "$work/out" --files-from "$2" \
    ${3:+--shard "$3"} >"$fifo" 2>/dev/null &
  pid=$!
  exec 3<"$fifo"
  if ! read -r line <&3; then
    exec 3<&-
    wait "$pid" || true
    echo "no report line from $1 over $2" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  cpu=$(awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$pid/stat")
  peak=$(awk '/^VmHWM/ { printf "%d", $2 / 1024 }' "/proc/$pid/status")
  kill -KILL "$pid"
  exec 3<&-
  wait "$pid" 2>/dev/null || true
  rm -f "$fifo"
  echo "$cpu $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }') $peak"
}

echo "quirn-convert reading and planning a --files-from list (--dest, --on-existing rename, --jobs 1) until the"
echo "first conversion starts; processor seconds (one thread), wall seconds, peak MiB. $(nproc) cores."
printf '%-10s %-12s %24s' paths run "after (cpu wall MiB)"
[ -n "$before" ] && printf ' %24s %16s' "before (cpu wall MiB)" "before/after"
echo
declare -A peak_of
declare -A before_of # by run: "count cpu MiB" of the longest list the earlier build ran
for count in $sizes; do
  list="$(make_list "$count")"
  for shard in 1/100 ""; do
    read -r cpu wall mib < <(measure "$quirn" "$list" "$shard")
    peak_of["$count/${shard:-all}"]=$mib
    printf '%-10s %-12s %8s %7s %7s' "$count" "${shard:+shard }${shard:-unsharded}" "$cpu" "$wall" "$mib"
    if [ -n "$before" ]; then
      key=${shard:-all}
      if [ "$count" -le "$before_max" ]; then
        read -r bcpu bwall bmib < <(measure "$before" "$list" "$shard")
        before_of[$key]="$count $bcpu $bmib"
        mark=""
      elif [ -n "${before_of[$key]:-}" ]; then
        read -r bcount bcpu0 bmib0 <<<"${before_of[$key]}"
        bcpu=$(awk -v c="$bcpu0" -v f=$((count / bcount)) 'BEGIN { printf "%.0f", c * f }')
        bmib=$(awk -v m="$bmib0" -v f=$((count / bcount)) 'BEGIN { printf "%.0f", m * f }')
        bwall="-"
        mark="~"
      fi
      if [ -n "${bcpu:-}" ]; then
        printf ' %8s %7s %7s %7s %7s' "$mark$bcpu" "$bwall" "$mark$bmib" \
          "$(awk -v a="$bcpu" -v b="$cpu" 'BEGIN { printf "%.1fx", a / (b > 0 ? b : 0.01) }')" \
          "$(awk -v a="$bmib" -v b="$mib" 'BEGIN { printf "%.1fx", a / b }')"
      fi
      unset bcpu
    fi
    echo
  done
done
# Memory an entry adds: the growth of the unsharded peak from the smallest list to each larger one.
first=""
for count in $sizes; do
  if [ -z "$first" ]; then
    first=$count
    continue
  fi
  echo "unsharded, $first to $count paths: $(awk -v a="${peak_of[$first/all]}" -v b="${peak_of[$count/all]}" -v n=$((count - first)) \
    'BEGIN { printf "%.0f", (b - a) * 1048576 / n }') bytes of peak per added entry"
done
