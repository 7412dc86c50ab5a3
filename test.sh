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
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -G Ninja -DORVELIN_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"

cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300 "$@"
cd ..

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
if [ $# -eq 0 ]; then
  tsan_options="suppressions=$PWD/scripts/tsan.supp"
  tsan_folders="port;Main/Rostagne/Platform/common;Main/Rostagne/Platform/utility;Main/Rostagne/Platform/maintenance"
  tsan_folders+=";Main/Rostagne/Platform/Communication;emulator;remotecontrol;Main/Rostagne/Platform/Harrowin"
  tsan_folders+=";Main/ModuleApp/100G/framework;Main/Rostagne/Platform/Rostagne;tools/support"
  cmake -S . -B build-tsan -G Ninja -DORVELIN_TSAN=ON -DORVELIN_WERROR=$werror \
    "-DORVELIN_SANITIZE_FOLDERS=$tsan_folders" -DORVELIN_TEST_DEBUG_INFO=ON >/dev/null
  cmake --build build-tsan -j "$jobs" --target remote_ulvestra_tests remote_pontrel_tests remote_zaffrin_tests \
    remote_scpi_tests harrowin_test_platform harrowin_test_events harrowin_test_alarms harrowin_test_alarm_windows \
    harrowin_test_launcher harrowin_test_startup remote_manager_e2e_tests rostagne_test_shortcut rostagne_test_strip \
    support_sockets_test seldane_relay_threads_test remote_kelbrin_tests port_tests
  (cd build-tsan && TSAN_OPTIONS="$tsan_options" QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -j "$jobs" --timeout 300 \
    -R '^(Driver|IoLayer|ZaffrinExports|PlatformTest|Events|Buzzer|AlarmWindows|LauncherRun|StartUp|Kelbrin)\.|^StatusModel\.ConditionChanges|^(ManagerRemote|FrameworkRemote|EthernetPluginRemote|EthernetPluginRemote40|EthernetPluginRemoteCapture|GpibManagerRemote)\.|^Bar/TwoSlotBar\.CommandEventsFromAnotherThreadArePostedToTheUiThread/|^StripTest\.ReloadIsPostedToTheStripsThread$|^(Sockets|RelayThreads|InstanceChannelTest)\.')
fi

# The Ethernet traffic engine's and parameter table's tests under
# AddressSanitizer and UBSan: only their targets are built, only the code of
# their folder is instrumented (the rest is compiled as in build/, so the
# compiler cache hands it over), and ctest runs only the tests of their folder
# (the Qt Widgets library's tests below it are not built there, but those
# named). Leaks inside system libraries (fontconfig) are suppressed by
# scripts/lsan.supp.
if [ $# -eq 0 ]; then
  cmake -S . -B build-asan -G Ninja -DORVELIN_SANITIZE=ON -DORVELIN_WERROR=$werror \
    "-DORVELIN_SANITIZE_FOLDERS=Main/ModuleApp/100G/ethernet;tools/luamodules/cfp;Main/ModuleApp/100G/otn" -DORVELIN_TEST_DEBUG_INFO=ON >/dev/null
  cmake --build build-asan -j "$jobs" --target ethernet_engine_tests \
    ethernet_tshark_tests \
    ethernet_app_tests \
    ethernet_stream_files_tests \
    ethernet_arp_tests \
    ethernet_capture_tests \
    TestEthernetApp \
    TestEthernetApp40 \
    TestEthernetStreams \
    ethernet_ui_test_main_form \
    ethernet_ui_test_stream_dialogs \
    Teskar \
    Morvelt \
    ethernet_test_remote_stream \
    ethernet_test_remote_protocol \
    ethernet_test_remote_error \
    ethernet_ui_test_field_bindings \
    ethernet_ui_test_header_tabs \
    ethernet_ui_test_lane_dialogs \
    ethernet_ui_test_modifier_editors \
    ethernet_ui_test_capture_hooks \
    ethernet_ui_test_capture_viewer \
    ethernet_ui_test_result_capture \
    ethernet_ui_test_result_protocol \
    ethernet_ui_test_stream_setting \
    ethernet_ui_test_stream_entry \
    ethernet_test_remote_port \
    ethernet_test_remote_capture \
    ethernet_ui_window_tests \
    ethernet_ui_sheet_tests
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/Main/ModuleApp/100G/ethernet --output-on-failure -j "$jobs" --timeout 300 \
      -E '^(ethernet_ui_test_|harrowin_test_ethernet_).*_NOT_BUILT$'
fi

# The CFP register model's tests under AddressSanitizer and UBSan, in the
# same build folder (its folder is instrumented too): register maps, records and reports of every size.
if [ $# -eq 0 ]; then
  cmake --build build-asan -j "$jobs" --target cfpmodel_tests
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/tools/luamodules/cfp --output-on-failure -j "$jobs" --timeout 300
fi

# The OTN engine's and application's tests under AddressSanitizer and UBSan,
# in the same build folder (its folder is instrumented too): layer model,
# measurement records, captures and their hostile replies, capture files,
# logs, parameters and the capture viewer's start and close. The plug-ins
# themselves are not built here (their exports are checked in the main run).
if [ $# -eq 0 ]; then
  cmake --build build-asan -j "$jobs" --target otn_engine_tests otn_meas_data_tests otn_app_tests \
    otn_meas_log_tests otn_capture_tests otn_viewer_tests
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan/Main/ModuleApp/100G/otn --output-on-failure -j "$jobs" --timeout 300 \
      -E '(_NOT_BUILT|\.ExportsOnlyEntryPoints)$'
fi

# Fuzz targets (clang + libFuzzer): build them, then run each briefly, side by
# side (one target per core).
if [ $# -eq 0 ] && [ -n "$(find . -path './build*' -prune -o -path '*/fuzz/CMakeLists.txt' -print -quit)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVELIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs"
  find build-fuzz/fuzz -maxdepth 1 -type f -executable -print0 | sort -z \
    | xargs -0 -r -n 1 -P "$jobs" scripts/run-fuzzer.sh
fi

[ $format_ok -eq 1 ] || { echo "format: run clang-format -i on the files named above"; exit 1; }
