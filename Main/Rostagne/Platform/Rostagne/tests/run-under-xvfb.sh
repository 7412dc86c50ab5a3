#!/usr/bin/env bash
# Runs a test program on a virtual X display: run-under-xvfb.sh <xvfb-run> <program>.
# Without xvfb-run the case is skipped (exit 77), except under CI.
set -euo pipefail
xvfb=$1
shift
if [ -z "$xvfb" ] || [ ! -x "$xvfb" ]; then
  xvfb=$(command -v xvfb-run || true)
fi
if [ -z "$xvfb" ]; then
  if [ -n "${CI:-}" ]; then
    echo "xvfb-run is missing (scripts/setup-deps.sh installs it)" >&2
    exit 1
  fi
  echo "skipped: xvfb-run is missing; scripts/setup-deps.sh installs it"
  exit 77
fi
exec "$xvfb" -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$@"
