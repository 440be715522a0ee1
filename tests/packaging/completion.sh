#!/usr/bin/env bash
# completion.sh — quirn-convert's bash completion, loaded as bash-completion loads it, answers each case below.
# Usage: completion.sh BUILD_DIR COMPLETION_FILE
set -uo pipefail
build=$(cd "$1" && pwd) script=$2
main=/usr/share/bash-completion/bash_completion
[ -f "$main" ] || { echo "SKIP: bash-completion is not installed"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics/out" "$work/pics/outline"
touch "$work/pics/a.bmp" "$work/pics/b.png" "$work/pics/list.qlf" "$work/pics/settings.ini"
mkdir -p "$work/conf" && touch "$work/conf/config.ini"
printf '[preset 1]\nname=web small\n[preset 2]\nname=mail\n[preset 3]\nname=web\n' >"$work/conf/quirn.ini"
ln -s "$build/bin/quirn-convert" "$work/quirn-convert"

# Completes the words of one command line (the last word being completed) and prints the answers, sorted.
cat >"$work/complete.sh" <<'SH'
source "$1"; source "$2"; shift 2
cd "$QUIRN_PICS"
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_quirn_convert "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
SH

failures=0
check() { # name, expected answers, then the words
  local name=$1 expected=$2; shift 2
  local got
  got=$(QUIRN_PICS=$work/pics PATH=$work:$PATH bash "$work/complete.sh" "$main" "$script" "$@" 2>&1)
  [ "$got" = "$expected" ] || { echo "FAIL: $name: \"$*\" gave \"$got\", not \"$expected\""; failures=$((failures + 1)); }
}

check "options from --help"       "--on-existing"                       quirn-convert --on
check "options sharing a prefix"  "--files-from --fill --filter"        quirn-convert --fil
check "the filters"               "edge emboss"                         quirn-convert --filter e
check "filter after ="            "sepia"                               quirn-convert --filter=se
check "JPEG formats"              "avif bmp jxl png recompress webp"    quirn-convert --jpeg-to ""
check "BMP formats"               "avif jpeg jxl png webp"              quirn-convert --bmp-to ""
check "policies"                  "overwrite rename skip"               quirn-convert --on-existing ""
check "colour modes"              "auto keep srgb"                      quirn-convert --colour ""
check "PNG levels"                "0 1 2"                               quirn-convert --png-level ""
check "destination: folders only" "out outline"                         quirn-convert --dest o
check "settings file"             "settings.ini"                        quirn-convert --config s
check "numbers offer nothing"     ""                                    quirn-convert --quality ""
check "size limit: none"          "none"                                quirn-convert --max-size n
check "anchors: top ones"         "top top-left top-right"              quirn-convert --anchor to
check "AVIF speed offers nothing" ""                                    quirn-convert --avif-speed ""
check "JPEG XL effort, nothing"   ""                                    quirn-convert --jxl-effort ""
check "presets beside --config"   "web web\\ small"                     quirn-convert --config "$work/conf/config.ini" --preset w
check "presets after --config="   "mail"                                quirn-convert --config="$work/conf/config.ini" --preset m
check "file names"                "a.bmp b.png list.qlf out outline settings.ini" quirn-convert --bmp-to png ""
check "file names after options"  "list.qlf"                            quirn-convert --json l

[ "$failures" -eq 0 ] && echo "PASS: bash completion of quirn-convert"
[ "$failures" -eq 0 ]
