#!/usr/bin/env bash
# manpages.sh — the manual pages render without a groff warning, and quirn-convert(1) lists exactly the options --help lists.
# Usage: manpages.sh BUILD_DIR MAN_SOURCE_DIR
set -uo pipefail
build=$1 pages=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in "$pages"/quirn.1 "$pages"/quirn-convert.1; do
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $(basename "$page"):"$'\n'"$warnings"
  # man(1) runs the page through preconv and tbl as well, and at a narrow width.
  warnings=$(MANWIDTH=60 man --warnings=w -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l warns about $(basename "$page"):"$'\n'"$warnings"
done

# Options in --help: lines "  --name <VALUE>   text" or "  -0   text".
help=$("$build/bin/quirn-convert" --help) || fail "quirn-convert --help failed"
from_help=$(sed -nE 's/^  (-[^ ,]+, )*(--?[A-Za-z0-9][A-Za-z0-9-]*).*/\2/p' <<<"$help" | sort -u)
# Options in the page: the first word of each item (.TP, then .B or .BI) in the OPTIONS section.
from_page=$(awk '/^\.SH /{section=$2} section=="OPTIONS" && previous==".TP" && /^\.BI? \\-/{print $2} {previous=$1}' \
              "$pages/quirn-convert.1" | sed 's/\\-/-/g' | sort -u)
[ -n "$from_help" ] || fail "no options found in --help"
missing=$(comm -23 <(echo "$from_help") <(echo "$from_page"))
extra=$(comm -13 <(echo "$from_help") <(echo "$from_page"))
[ -z "$missing" ] || fail "quirn-convert(1) does not describe: $(echo $missing)"
[ -z "$extra" ] || fail "quirn-convert(1) describes options --help does not list: $(echo $extra)"

[ "$failures" -eq 0 ] && echo "PASS: manual pages render cleanly and list $(echo "$from_help" | wc -l) options"
[ "$failures" -eq 0 ]
