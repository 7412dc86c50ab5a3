#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test.
#   ./test.sh                 all tests
#   ./test.sh -R Profile      only the CTest cases whose name matches
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh

# The tree is formatted as .clang-format says; the check names the files that
# differ (all of them: the run goes on to the build and the tests).
format_ok=1
scripts/check-format.sh || format_ok=0

jobs=$(nproc)
# Most cases wait on what they drive (the emulator, the main program, the
# windows' timers) far longer than they compute, so ctest runs twice as many
# as there are cores: on eight cores the main tests take about half the time
# they take at one case per core, and more cases at once gain nothing.
test_jobs=$((jobs * 2))
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -G Ninja -DORVELIN_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"

# The sanitizer and fuzz builds of the later stages (scripts/build-stages.sh)
# take what they do not instrument from the compiler cache, as build/ has
# just compiled it, so they build while the main tests run, which mostly wait
# on the programs they drive. They build at the lowest priority, so that the
# tests' timing is theirs as before; their output follows the tests'.
stages=
if [ $# -eq 0 ]; then
  setsid --wait nice -n 19 scripts/build-stages.sh "$jobs" "$werror" >build/stages.log 2>&1 &
  stages=$!
fi
fuzz=
tsan=
trap 'for job in $stages $fuzz $tsan; do kill -- "-$job" 2>/dev/null || true; done' EXIT

cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$test_jobs" --timeout 300 "$@"
cd ..

# Waits for a background stage ($1), prints its output ($2) and ends the run
# with $3 when it failed.
finish_stage() {
  local ok=1
  wait "$1" || ok=0
  cat "$2"
  [ $ok -eq 1 ] || { echo "$3"; exit 1; }
}

if [ -n "$stages" ]; then
  finish_stage "$stages" build/stages.log "the sanitizer or fuzz builds failed"
  stages=
fi

# Fuzz targets (clang + libFuzzer), when the tree has them: each runs for its
# time, side by side (one target per core), at the lowest priority while the
# sanitizer tests below run; their output follows the sanitizer tests'.
if [ $# -eq 0 ] && [ -d build-fuzz/fuzz ]; then
  setsid --wait nice -n 19 sh -c 'find build-fuzz/fuzz -maxdepth 1 -type f -executable -print0 | sort -z |
    xargs -0 -r -n 1 -P "$1" scripts/run-fuzzer.sh' fuzz "$jobs" >build/fuzz.log 2>&1 &
  fuzz=$!
fi

# ThreadSanitizer, in a build folder of its own, on the tests whose threads
# meet: the remote-control Ethernet driver, I/O layer and status exports; the
# manager's delayed-message queue filled from other threads, its event
# manager, the buzzer's tones and the alarm windows fed from other threads,
# the Launcher run and its wait, start-up and restarts over emulated units
# with the communication threads; a controller against the manager over
# emulated units (over Ethernet and over the stand-in GPIB board), the GPIB
# driver's worker, ring and blocking calls; the main program's short-cut bar and function strip hearing
# the manager from other threads; the support programs' socket classes and
# the relay's workers; the port's instance channel. Only their targets are built. Qt is not
# built with ThreadSanitizer: scripts/tsan.supp keeps its insides out.
# The code whose threads meet is instrumented: the port, utility,
# maintenance and communication libraries, the emulator, remote control,
# the manager, the framework (the plug-ins' entry points and their hand-over
# to the channel window), the main program and the support programs. The
# plug-ins' own engines and windows run on the UI thread alone; they are
# compiled as in build/, so the compiler cache hands them over.
# These tests run while the AddressSanitizer tests below run (both mostly
# wait on what they drive); their output follows those tests'.
if [ $# -eq 0 ]; then
  tsan_options="suppressions=$PWD/scripts/tsan.supp"
  (cd build-tsan && TSAN_OPTIONS="$tsan_options" QT_QPA_PLATFORM=offscreen \
    exec setsid --wait ctest --output-on-failure -j "$test_jobs" --timeout 300 \
    -R '^(Driver|IoLayer|ZaffrinExports|PlatformTest|Events|Buzzer|AlarmWindows|LauncherRun|StartUp|Kelbrin)\.|^StatusModel\.ConditionChanges|^(ManagerRemote|FrameworkRemote|EthernetPluginRemote|EthernetPluginRemote40|EthernetPluginRemoteCapture|GpibManagerRemote)\.|^Bar/TwoSlotBar\.CommandEventsFromAnotherThreadArePostedToTheUiThread/|^StripTest\.ReloadIsPostedToTheStripsThread$|^(Sockets|RelayThreads|InstanceChannelTest)\.') \
    >build-tsan/tests.log 2>&1 &
  tsan=$!
fi

# The Ethernet traffic engine's and parameter table's tests under
# AddressSanitizer and UBSan: only their targets are built, only the code of
# their folder is instrumented (the rest is compiled as in build/, so the
# compiler cache hands it over), and ctest runs only the tests of their folder
# (the Qt Widgets library's tests below it are not built there, but those
# named). Leaks inside system libraries (fontconfig) are suppressed by
# scripts/lsan.supp.
if [ $# -eq 0 ]; then
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/Main/ModuleApp/100G/ethernet --output-on-failure -j "$test_jobs" --timeout 300 \
      -E '^(ethernet_ui_test_|harrowin_test_ethernet_).*_NOT_BUILT$'
fi

# The CFP register model's tests under AddressSanitizer and UBSan, in the
# same build folder (its folder is instrumented too): register maps, records and reports of every size.
if [ $# -eq 0 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/tools/luamodules/cfp --output-on-failure -j "$test_jobs" --timeout 300
fi

# The OTN engine's and application's tests under AddressSanitizer and UBSan,
# in the same build folder (its folder is instrumented too): layer model,
# measurement records, captures and their hostile replies, capture files,
# logs, parameters and the capture viewer's start and close. The plug-ins
# themselves are not built here (their exports are checked in the main run).
if [ $# -eq 0 ]; then
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/Main/ModuleApp/100G/otn --output-on-failure -j "$test_jobs" --timeout 300 \
      -E '(_NOT_BUILT|\.ExportsOnlyEntryPoints)$'
fi

if [ -n "$tsan" ]; then
  finish_stage "$tsan" build-tsan/tests.log "the ThreadSanitizer tests failed"
  tsan=
fi

if [ -n "$fuzz" ]; then
  finish_stage "$fuzz" build/fuzz.log "a fuzz target failed"
  fuzz=
fi

[ $format_ok -eq 1 ] || { echo "format: run clang-format -i on the files named above"; exit 1; }
