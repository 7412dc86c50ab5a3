#!/usr/bin/env bash
# Sets up, builds and starts the tester on the unit emulator (127.0.0.1).
#   ./run.sh              the emulator's default chassis, then the main program
#   ./run.sh --selector   the selector's chassis (three units), then the selector
#   ./run.sh OPTIONS...   the emulator with those options instead (--help lists them)
set -euo pipefail
cd "$(dirname "$0")"

# The package check and the configure step run again only when something
# they depend on changed since the last start.
stamp=build/.run-setup
if [ ! -f "$stamp" ] || [ ! -f build/build.ninja ] ||
  [ -n "$(find scripts/setup-deps.sh CMakeLists.txt cmake Main emulator port remotecontrol \
    \( -name CMakeLists.txt -o -name '*.cmake' -o -name setup-deps.sh \) -newer "$stamp" -print -quit 2>/dev/null)" ]; then
  scripts/setup-deps.sh
  cmake -S . -B build -G Ninja >/dev/null
  touch "$stamp"
fi
cmake --build build -j "$(nproc)"

prog=$PWD/build/Orvelin
# Without options the emulator serves the local address plan (own unit on
# 127.0.0.1:60030, extension unit on 60070) and the maintenance protocol; the
# modules in slots 1 (100GbE) and 2 (40GbE) act as Ethernet modules, those in
# slots 3 (ODU4 PRBS) and 4 (ODTU4.1 ODU0 GbE) as OTN modules, those in slots 5
# (OTU4) and 6 (40GbE) as no-frame modules.
# With --selector the emulator serves the selector's chassis (units 1 to 3,
# emulator/configs/selector-chassis.txt) and the selector starts instead of
# the main program; its launcher starts the main program.
main=Rostagne
if [ "${1:-}" = "--selector" ]; then
  shift
  set -- --unit-link-config "$PWD/emulator/configs/selector-chassis.txt" "$@"
  main=Selector
fi
[ $# -eq 0 ] && set -- --local-plan --ethernet-module --otn-module --noframe-module
if [ -x "$prog/$main" ]; then
  echo "run: starting the unit emulator and $main"
  "$prog/UnitEmulator" "$@" &
  emu=$!
  trap 'kill $emu 2>/dev/null || true' EXIT
  sleep 1
  port=$(sed -n 's/^[[:space:]]*EtherPort[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$prog/SuData_Orveli.txt" | head -n 1)
  echo "run: remote control: TCPIP::127.0.0.1::${port:-5001}::SOCKET (SCPI, line feed ends a message)"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No display: the main program runs on Qt's offscreen platform and is
    # reached through remote control and its screen copies; message boxes
    # go to standard error and the log with their default answer.
    # Its screen holds the whole 1280 x 800 main window (Qt's own offscreen
    # screen is 800 x 800), so a screen copy is the whole window, as on a
    # display.
    export QT_QPA_PLATFORM="offscreen:configfile=$PWD/scripts/offscreen-screen.json"
    export ORVELIN_BOXES=stderr
    docs="${HOME:-~}/Documents/Velmora/Orvelin/UserData"
    echo "run: no display; the main program runs offscreen (Ctrl+C ends it)."
    echo "run:   message boxes are written here and answered with their default button"
    echo "run:   screen copies (the Screen Copy command, \":SYSTem:PRINt:COPY\"): $docs/Screen Copy/"
    echo "run:   with xvfb-run installed (scripts/setup-deps.sh): xvfb-run -a ./run.sh shows it on a virtual display"
  fi
  # As the launcher starts it: from the program folder, whose settings text
  # (SuData_Orveli.txt) is read from the current folder.
  (cd "$prog" && "./$main")
elif [ -x "$prog/UnitEmulator" ]; then
  echo "run: the main program is not built; starting the unit emulator alone (Ctrl+C ends it)"
  exec "$prog/UnitEmulator" "$@"
else
  echo "run: built the libraries in $prog; there is no program to start yet"
fi
