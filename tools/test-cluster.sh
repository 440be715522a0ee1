#!/usr/bin/env bash
# test-cluster.sh — runs quirn-convert as a 4-task Slurm array on a one-machine cluster started here and checks that the tasks together equal one --jobs 1 run, and that over a list of 200,000 paths they report every entry once.
#
# Usage: tools/test-cluster.sh [PROGRAM_FOLDER]   (default build/bin; make test-cluster builds it first)
# Installs slurm-wlm and munge when missing. munged, slurmctld and slurmd run from a temporary folder
# (their own key, socket, config, state and logs), listen on 127.0.0.1 only and are stopped on exit;
# /etc/slurm and /etc/munge are neither read nor written. Set QUIRN_CLUSTER_KEEP=1 to keep the folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
shards=4 # the array's size
started=$SECONDS

[ -x "$bin/quirn-convert" ] || { echo "no $bin/quirn-convert: run make build first" >&2; exit 2; }
"$root/tools/install-deps.sh" --cluster

tmp=$(mktemp -d /tmp/quirn-cluster.XXXXXX)
# munged wants every folder above its socket searchable and none writable by others.
chmod 755 "$tmp"
mkdir -p "$tmp/munge" "$tmp/slurm/state" "$tmp/slurm/spool"
chmod 711 "$tmp/munge"
export SLURM_CONF=$tmp/slurm/slurm.conf
pids=()    # daemons started here, stopped in reverse order
ok=0

say() { printf '== %s\n' "$*"; }
fail() {
  echo "test-cluster: FAILED: $*" >&2
  exit 1
}

cleanup() {
  local status=$?
  set +e
  if [ ${#pids[@]} -ge 2 ]; then
    # Jobs still queued or running (after a failure) are cancelled before their node goes away.
    scancel --quiet --full --name=quirn-shards 2>/dev/null
    for _ in $(seq 20); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.5
    done
  fi
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    [ "$i" = 2 ] && wait_for 10 no_job_processes # slurmstepd and the job scripts end after the queue empties
    kill -TERM "${pids[i]}" 2>/dev/null
    for _ in $(seq 40); do
      kill -0 "${pids[i]}" 2>/dev/null || break
      sleep 0.25
    done
    kill -KILL "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  # Anything of the cluster's still alive (a job script that ignored the cancel) is ended by its id.
  local left
  left=$(job_processes)
  if [ -n "$left" ]; then
    echo "test-cluster: ending leftover job processes: $left" >&2
    kill -KILL $left 2>/dev/null
    ok=0
    [ "$status" = 0 ] && status=1
  fi
  if [ "$ok" != 1 ]; then
    for log in "$tmp"/slurm/*.log "$tmp"/munge/munged.log; do
      [ -s "$log" ] && { echo "--- tail of $log" >&2; tail -n 15 "$log" >&2; }
    done
  fi
  if [ "$ok" = 1 ] && [ -z "${QUIRN_CLUSTER_KEEP:-}" ]; then
    rm -rf "$tmp"
  else
    echo "test-cluster: logs and data kept in $tmp" >&2
  fi
  exit "$status"
}
# The processes that slurmd started (slurmstepd, the job scripts): they inherit our SLURM_CONF. Only grep
# runs here, and without it; the daemons and their own helpers (slurmctld's slurmscriptd) are not counted.
job_processes() {
  local found f pid stat ppid
  mapfile -t found < <(env -u SLURM_CONF grep -lszxF "SLURM_CONF=$SLURM_CONF" /proc/[0-9]*/environ)
  for f in "${found[@]}"; do
    pid=${f#/proc/}
    pid=${pid%/environ}
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r _ ppid _ <<<"${stat##*) }"
    case " ${pids[*]} " in *" $pid "* | *" $ppid "*) ;; *) echo "$pid" ;; esac
  done
}
no_job_processes() { [ -z "$(job_processes)" ]; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local until=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.5
  done
}

# Two free neighbouring ports on 127.0.0.1, so a Slurm already on this machine (or a second test run) is not disturbed.
free_port() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=""
for p in $(seq 26817 2 26999); do
  if free_port "$p" && free_port $((p + 1)); then
    port=$p
    break
  fi
done
[ -n "$port" ] || fail "no free port pair between 26817 and 27000"

# --- munge: a key of our own and a socket in the temporary folder.
say "starting munged, slurmctld and slurmd (ports $port, $((port + 1)) on 127.0.0.1)"
booted=$SECONDS
dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$tmp/munge/munge.key"
socket=$tmp/munge/munge.socket
munged --foreground --socket="$socket" --key-file="$tmp/munge/munge.key" \
  --pid-file="$tmp/munge/munged.pid" --seed-file="$tmp/munge/munged.seed" >"$tmp/munge/munged.log" 2>&1 &
pids+=($!)
wait_for 20 test -S "$socket" || fail "munged did not start"

# --- slurm.conf: the node's CPUs and memory as slurmd finds them, so the node is not drained for a mismatch.
hardware=$(SLURM_CONF=/dev/null slurmd -C | head -n 1 | sed 's/^NodeName=[^ ]* //')
[ -n "$hardware" ] || fail "slurmd -C reported no hardware"
cat >"$SLURM_CONF" <<EOF
# One-machine cluster for tools/test-cluster.sh; everything lives in $tmp.
ClusterName=quirntest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
# Bind to the configured 127.0.0.1 instead of every address.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$tmp/slurm/state
SlurmdSpoolDir=$tmp/slurm/spool
SlurmctldPidFile=$tmp/slurm/slurmctld.pid
SlurmdPidFile=$tmp/slurm/slurmd.pid
SlurmctldLogFile=$tmp/slurm/slurmctld.log
SlurmdLogFile=$tmp/slurm/slurmd.log
MailProg=/bin/true
# No cgroups: plain process tracking works in containers and virtual machines alike.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
# Cores only: with memory as a resource the first task would take it all and the others would wait.
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 $hardware State=UNKNOWN
# Two tasks share a core, so all four run at once on a two-core machine and write into --dest together.
PartitionName=quirn Nodes=localhost Default=YES MaxTime=INFINITE State=UP OverSubscribe=FORCE:2
EOF

slurmctld -D -i 2>"$tmp/slurm/slurmctld.stderr" &
pids+=($!)
slurmd -D -N localhost 2>"$tmp/slurm/slurmd.stderr" &
pids+=($!)
node_idle() { [ "$(sinfo -h -n localhost -o %t 2>/dev/null)" = idle ]; }
wait_for 60 node_idle || fail "the node did not become idle: $(sinfo 2>&1)"
say "cluster up after $((SECONDS - booted)) s"

# --- the data set: seed pictures written here, turned into JPEG and PNG by quirn-convert itself.
cfg=$tmp/empty.ini # settings from the options alone, whatever config.ini the program folder holds
: >"$cfg"
convert_plain() { env -u SLURM_ARRAY_TASK_ID -u SLURM_ARRAY_TASK_COUNT -u SLURM_ARRAY_TASK_MIN -u JOB_COMPLETION_INDEX \
  "$bin/quirn-convert" --config "$cfg" "$@"; }

le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# A 24-bit BMP, width a multiple of 4 so rows need no padding; KIND is noise, soft (darker noise) or grey LEVEL.
bmp() { # bmp FILE WIDTH HEIGHT KIND [LEVEL]
  local file=$1 w=$2 h=$3 kind=$4 size=$(($2 * $3 * 3))
  {
    printf "BM$(le32 $((54 + size)))\\0\\0\\0\\0$(le32 54)$(le32 40)$(le32 "$w")$(le32 "$h")\\x01\\0\\x18\\0"
    printf "$(le32 0)$(le32 "$size")$(le32 2835)$(le32 2835)$(le32 0)$(le32 0)"
    case $kind in
      noise) head -c "$size" /dev/urandom ;;
      soft) head -c "$size" /dev/urandom | tr '\200-\377' '\100-\177\100-\177' ;;
      grey) head -c "$size" /dev/zero | tr '\0' "\\$(printf %03o "$5")" ;;
    esac
  } >"$file"
}

seeds=$tmp/seeds
mkdir -p "$seeds/bmp" "$seeds/jpg" "$seeds/png"
for s in $(seq 0 11); do
  w=$((16 + 8 * s)) h=$((12 + 5 * s))
  case $((s % 3)) in
    0) bmp "$seeds/bmp/s$s.bmp" $w $h noise ;;
    1) bmp "$seeds/bmp/s$s.bmp" $w $h soft ;;
    2) bmp "$seeds/bmp/s$s.bmp" $w $h grey $((40 + 17 * s)) ;;
  esac
done
convert_plain --bmp-to jpeg --quality 90 --dest "$seeds/jpg" "$seeds/bmp" >/dev/null
convert_plain --bmp-to png --dest "$seeds/png" "$seeds/bmp" >/dev/null
seed() { echo "$seeds/$1/s$(($2 % 12)).$1"; } # seed FORMAT NUMBER

data=$tmp/data
run=$tmp/run # both runs see the data at this path, so their reports name the same files
mkdir -p "$data"/{a,b,c,d,e,f,out}
files=()
add() { # add SEED_FORMAT NUMBER RELATIVE_PATH
  cp "$(seed "$1" "$2")" "$data/$3"
  files+=("$3")
}
for i in $(seq 1 20); do
  add bmp $i a/img$i.bmp # one stem as .bmp, .jpg and .png in three folders
  add jpg $((i + 1)) b/img$i.jpg
  add png $((i + 2)) c/img$i.png
  add bmp $((i + 3)) a/pic$i.bmp # and in one folder
  add jpg $((i + 4)) a/pic$i.jpg
  add png $((i + 5)) a/pic$i.png
  add bmp $((i + 6)) d/Photo$i.bmp # names differing in case only
  add png $((i + 7)) d/PHOTO$i.png
  add jpg $((i + 8)) e/photo$i.jpg
  add png $((i + 9)) e/shot$i.png # the same name in two folders
  add png $((i + 10)) f/shot$i.png
done
echo "not a picture" >"$data/f/broken.png"
files+=(f/broken.png)
# Outputs that exist before the run and are sources too; out/pic1-3.png only exist once an entry wrote them.
for i in 1 2 3 4 5; do add png $((i + 11)) out/img$i.png; done
add jpg 0 out/pic1.jpg
files+=(out/pic1.png out/pic2.png out/pic3.png)
files+=(a/img3.bmp c/img7.png d/Photo2.bmp) # listed twice

# A fixed shuffle, so that colliding entries lie far apart in the list.
list=$tmp/list.txt
printf '%s\n' "${files[@]}" | awk -v root="$run" 'BEGIN { srand(18) } { printf "%.8f\t%s/%s\n", rand(), root, $0 }' |
  sort -n | cut -f 2 >"$list"
entries=$(wc -l <"$list")
say "data set: $(find "$data" -type f | wc -l) files in $(find "$data" -mindepth 1 -type d | wc -l) folders, $entries list entries"

strip_time() { sed -E 's/"milliseconds":[0-9.e+-]+,?//'; }
field() { # field NAME < json lines: the string value of NAME, one a line ("null" where null)
  sed -E "s/.*\"$1\":(null|\"(([^\"\\\\]|\\\\.)*)\").*/\\1/; s/^\"(.*)\"\$/\\1/"
}

# Runs quirn-convert with the options as an array job over $run, its logs in $v/logs, and checks that
# every task ran and exited as a run of its entries should, that the tasks' sources are the list $2 with
# every entry once, and that no output was claimed twice. Leaves the reports together in $v/union.json
# and the highest exit status in $array_status.
run_array() { # run_array NAME LIST ARRAY OPTIONS...
  local name=$1 list=$2 array=$3
  shift 3
  mkdir -p "$v/logs"
  cat >"$v/job.sh" <<EOF
#!/bin/bash
# One shard: quirn-convert takes it from SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_COUNT.
status=0
"$bin/quirn-convert" --config "$cfg" "\$@" >"$v/logs/task-\$SLURM_ARRAY_TASK_ID.json" || status=\$?
echo \$status >"$v/logs/task-\$SLURM_ARRAY_TASK_ID.status"
EOF
  local t0=$SECONDS job
  job=$(sbatch --parsable --job-name=quirn-shards --array="$array" --ntasks=1 --cpus-per-task=1 --time=10 \
    --chdir="$tmp" --output="$v/logs/slurm-%a.out" "$v/job.sh" "$@")
  job=${job%%;*}
  queue_empty() { [ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; }
  wait_for 600 queue_empty || fail "$name: array job $job still queued after 600 s: $(squeue 2>&1)"
  say "$name: array job $job ($array) took $((SECONDS - t0)) s"

  # Every task ran and exited as a run of its entries should: 1 exactly where one of its entries failed.
  local id ids
  array_status=0
  ids=$(seq ${array%-*} ${array#*-})
  for id in $ids; do
    [ -s "$v/logs/task-$id.status" ] || fail "$name: task $id left no status: $(cat "$v/logs/slurm-$id.out" 2>/dev/null)"
    local st want=0
    st=$(cat "$v/logs/task-$id.status")
    grep -q '"status":"FAIL"' "$v/logs/task-$id.json" && want=1
    [ "$st" = "$want" ] || fail "$name: task $id exited $st, its report says $want: $(cat "$v/logs/slurm-$id.out")"
    [ -s "$v/logs/task-$id.json" ] || fail "$name: task $id converted nothing: the array was not split"
    [ "$st" -gt "$array_status" ] && array_status=$st
    echo "   task $id: $(wc -l <"$v/logs/task-$id.json") entries, exit $st"
  done
  for id in $ids; do cat "$v/logs/task-$id.json"; done >"$v/union.json"

  # The shards' reports: together the list, each entry once, no output claimed twice.
  field source <"$v/union.json" | sort >"$v/union.sources"
  sort "$list" >"$v/list.sorted"
  diff -u "$v/list.sorted" "$v/union.sources" >"$v/sources.diff" ||
    fail "$name: the tasks' sources differ from the list: $(head -n 20 "$v/sources.diff")"
  field output <"$v/union.json" | grep -vx null | sort | uniq -d >"$v/outputs.twice" || true
  [ ! -s "$v/outputs.twice" ] || fail "$name: outputs claimed twice: $(head "$v/outputs.twice")"
}

# One variant: the reference run, then the array over a fresh copy, then the comparisons.
variant() {
  local name=$1 array=$2
  shift 2
  local opts=("$@" --dest "$run/out" --files-from "$list" --json)
  v=$tmp/$name
  mkdir -p "$v"
  say "$name: quirn-convert ${*}"

  rm -rf "$run"
  cp -a "$data" "$run"
  local t0=$SECONDS ref_status=0
  convert_plain --jobs 1 "${opts[@]}" >"$v/reference.json" || ref_status=$?
  [ "$ref_status" -le 1 ] || fail "$name: the reference run exited $ref_status"
  mv "$run" "$v/reference"
  say "$name: reference run (--jobs 1) took $((SECONDS - t0)) s, exit $ref_status"

  cp -a "$data" "$run"
  run_array "$name" "$list" "$array" "${opts[@]}"
  [ "$array_status" = "$ref_status" ] || fail "$name: the tasks exited at most $array_status, the reference $ref_status"
  diff -u <(strip_time <"$v/reference.json" | sort) <(strip_time <"$v/union.json" | sort) >"$v/reports.diff" ||
    fail "$name: the tasks' reports differ from the reference's: $(head -n 20 "$v/reports.diff")"

  # The trees: the same names (outputs, numbered names, deleted sources) with the same bytes.
  diff -r "$v/reference" "$run" >"$v/tree.diff" || fail "$name: the trees differ: $(head -n 20 "$v/tree.diff")"
  local written numbered
  written=$(grep -c '"status":"OK"' "$v/union.json" || true)
  numbered=$(find "$run/out" -name '*_quirn[0-9][0-9][0-9].*' | wc -l)
  say "$name: identical: $(find "$run" -type f | wc -l) files ($written written, $numbered numbered names)"
  mv "$run" "$v/cluster"
}

# A long list: the data set's entries among 200,000 paths, most of them in folders that do not exist
# (they fail fast). The reports together hold one line per entry, and every output is a new file.
long_list() {
  local count=200000 name=long-list
  v=$tmp/$name
  mkdir -p "$v"
  local long=$v/list.txt
  { cat "$list"
    awk -v n=$((count - entries)) -v root="$run" 'BEGIN {
      split("bmp jpg png", type, " ")
      for (i = 0; i < n; i++) printf "%s/missing/%03d/IMG_%07d.%s\n", root, i % 500, i, type[i % 3 + 1] }'
  } | awk 'BEGIN { srand(36) } { printf "%.8f\t%s\n", rand(), $0 }' | sort -n | cut -f 2 >"$long"
  [ "$(wc -l <"$long")" = "$count" ] || fail "$name: the list has $(wc -l <"$long") paths, not $count"
  say "$name: $count paths, $entries of them the data set's"

  rm -rf "$run"
  cp -a "$data" "$run"
  local before written after
  before=$(find "$run/out" -type f | wc -l)
  run_array "$name" "$long" "0-$((shards - 1))" --on-existing rename --bmp-to png --jpeg-to png --png-to jpeg \
    --dest "$run/out" --files-from "$long" --json
  [ "$(wc -l <"$v/union.json")" = "$count" ] || fail "$name: $(wc -l <"$v/union.json") report lines for $count entries"
  written=$(grep -c '"status":"OK"' "$v/union.json" || true)
  after=$(find "$run/out" -type f | wc -l)
  [ "$after" = $((before + written)) ] || fail "$name: $written outputs written, but out/ grew by $((after - before)) files"
  say "$name: $count report lines, $written outputs written once each"
  rm -rf "$run"
}

# The second array counts from 1: the task's shard is SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN.
variant rename "0-$((shards - 1))" --on-existing rename --bmp-to png --jpeg-to png --png-to jpeg --quality 85
variant delete-source "1-$shards" --on-existing rename --bmp-to jpeg --jpeg-to bmp --png-to recompress --delete-source
long_list

ok=1
say "test-cluster passed in $((SECONDS - started)) s"
