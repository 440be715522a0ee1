#!/usr/bin/env bash
# run.sh — starts the program, or says what to do when there is no display to show it on.
set -euo pipefail
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run 'make run' in a desktop session, or under a virtual display: xvfb-run -a make run"
  exit 1
fi
exec "$program"
