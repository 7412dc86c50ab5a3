#!/usr/bin/env bash
# Sets up, builds and starts the tester on the unit emulator (127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

prog=build/Orvelin
# Without options the emulator serves the local address plan (own unit on
# 127.0.0.1:60030, extension unit on 60070) and the maintenance protocol; the
# module in slot 1 serves Ethernet measurement blocks whose counters grow.
[ $# -eq 0 ] && set -- --local-plan --ethernet-module
if [ -x "$prog/Rostagne" ]; then
  echo "run: starting the unit emulator and the main program"
  "$prog/UnitEmulator" "$@" &
  emu=$!
  trap 'kill $emu 2>/dev/null || true' EXIT
  sleep 1
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No display: the main program runs on Qt's offscreen platform and is
    # reached through remote control and its screen copies.
    export QT_QPA_PLATFORM=offscreen
    docs="${HOME:-~}/Documents/Velmora/Orvelin/UserData"
    echo "run: no display; the main program runs offscreen (Ctrl+C ends it)."
    echo "run:   remote control: SCPI over TCP on 127.0.0.1, the Ethernet port of the remote settings"
    echo "run:   screen copies (the Screen Copy command, \":SYSTem:PRINt:COPY\"): $docs/Screen Copy/"
    echo "run:   with xvfb-run installed (scripts/setup-deps.sh): xvfb-run -a ./run.sh shows it on a virtual display"
  fi
  "$prog/Rostagne"
elif [ -x "$prog/UnitEmulator" ]; then
  echo "run: the main program is not built; starting the unit emulator alone (Ctrl+C ends it)"
  exec "$prog/UnitEmulator" "$@"
else
  echo "run: built the libraries in $prog; there is no program to start yet"
fi
