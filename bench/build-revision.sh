#!/usr/bin/env bash
# build-revision.sh — builds quirn-convert and the codec library of an earlier commit into BUILD_DIR (Release),
# from a temporary worktree that is removed again, so a benchmark can time it beside today's build.
# Usage: bench/build-revision.sh REVISION BUILD_DIR [BENCH_NAME...]   (env: BUILD_TYPE=Release; RelWithDebInfo
# reuses the compilations of a `make build` tree through ccache wherever the sources are the same)
# Each BENCH_NAME (e.g. bench_batchwindow) is today's bench/BENCH_NAME.cpp, built against that commit's libraries
# into BUILD_DIR/bench/: it must use only what the earlier commit has.
set -euo pipefail
rev="$1"; build="$2"; shift 2
benches=("$@")
here="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$here" rev-parse --verify "$rev^{commit}")"
stamp="$build/.revision"
built=1
for b in "${benches[@]}"; do [ -x "$build/bench/$b" ] || built=0; done
if [ "$built" = 1 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$commit" ] && [ -x "$build/bin/quirn-convert" ]; then exit 0; fi
tree="$(mktemp -d "${TMPDIR:-/tmp}/quirn-revision.XXXXXX")"
trap 'git -C "$here" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"' EXIT
git -C "$here" worktree add --detach --force "$tree" "$commit" >/dev/null
for b in "${benches[@]}"; do cp "$here/bench/$b.cpp" "$tree/bench/"; done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$tree"
fi
rm -rf "$build"
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quirn-convert TransG32 "${benches[@]}"
echo "$commit" > "$stamp"
