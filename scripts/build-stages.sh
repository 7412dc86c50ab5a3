#!/usr/bin/env bash
# Builds what ./test.sh's later stages run, once build/ is built: the
# ThreadSanitizer and AddressSanitizer programs (each in a build folder of
# its own; what they do not instrument comes from the compiler cache as
# build/ compiled it) and, when the tree has them, the fuzz targets.
#   scripts/build-stages.sh JOBS WERROR
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$1
werror=$2

# ThreadSanitizer: the code whose threads meet is instrumented (see test.sh).
tsan_folders="port;Main/Rostagne/Platform/common;Main/Rostagne/Platform/utility;Main/Rostagne/Platform/maintenance"
tsan_folders+=";Main/Rostagne/Platform/Communication;emulator;remotecontrol;Main/Rostagne/Platform/Harrowin"
tsan_folders+=";Main/ModuleApp/100G/framework;Main/Rostagne/Platform/Rostagne;tools/support"
cmake -S . -B build-tsan -G Ninja -DORVELIN_TSAN=ON -DORVELIN_WERROR=$werror \
  "-DORVELIN_SANITIZE_FOLDERS=$tsan_folders" -DORVELIN_TEST_DEBUG_INFO=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target remote_ulvestra_tests remote_pontrel_tests remote_zaffrin_tests \
  remote_scpi_tests harrowin_test_platform harrowin_test_events harrowin_test_alarms harrowin_test_alarm_windows \
  harrowin_test_launcher harrowin_test_startup remote_manager_e2e_tests rostagne_test_shortcut rostagne_test_strip \
  support_sockets_test seldane_relay_threads_test remote_kelbrin_tests port_tests

# AddressSanitizer and UBSan: the Ethernet, CFP and OTN folders (see test.sh).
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
  ethernet_ui_sheet_tests \
  cfpmodel_tests \
  otn_engine_tests otn_meas_data_tests otn_app_tests otn_meas_log_tests otn_capture_tests otn_viewer_tests

# Fuzz targets (clang + libFuzzer).
if [ -n "$(find . -path './build*' -prune -o -path '*/fuzz/CMakeLists.txt' -print -quit)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVELIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs"
fi
