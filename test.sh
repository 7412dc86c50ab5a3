#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test.
#   ./test.sh                 all tests
#   ./test.sh -R Profile      only the CTest cases whose name matches
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -G Ninja -DORVELIN_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"

cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300 "$@"
cd ..

# Fuzz targets (clang + libFuzzer): build them, then run each briefly, side by
# side (one target per core).
if [ $# -eq 0 ] && [ -n "$(find . -path './build*' -prune -o -path '*/fuzz/CMakeLists.txt' -print -quit)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVELIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs"
  find build-fuzz/fuzz -maxdepth 1 -type f -executable -print0 | sort -z \
    | xargs -0 -r -n 1 -P "$jobs" scripts/run-fuzzer.sh
fi
