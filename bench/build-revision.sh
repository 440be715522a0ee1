#!/usr/bin/env bash
# build-revision.sh — builds quirn-convert and the codec library of an earlier commit into BUILD_DIR (Release),
# from a temporary worktree that is removed again, so a benchmark can time it beside today's build.
# Usage: bench/build-revision.sh REVISION BUILD_DIR
set -euo pipefail
rev="$1"; build="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$here" rev-parse --verify "$rev^{commit}")"
stamp="$build/.revision"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$commit" ] && [ -x "$build/bin/quirn-convert" ]; then exit 0; fi
tree="$(mktemp -d "${TMPDIR:-/tmp}/quirn-revision.XXXXXX")"
trap 'git -C "$here" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"' EXIT
git -C "$here" worktree add --detach --force "$tree" "$commit" >/dev/null
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$tree"
fi
rm -rf "$build"
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quirn-convert TransG32
echo "$commit" > "$stamp"
