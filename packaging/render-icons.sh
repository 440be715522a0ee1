#!/usr/bin/env bash
# render-icons.sh — redraws the committed PNG icons from quirn.svg (run after editing the SVG; needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" quirn.svg -o "quirn-$size.png"
done
