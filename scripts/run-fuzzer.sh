#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS (default 20) seconds, its output in
# <fuzz build>/<target>.log; prints that log when the target finds a fault.
#   scripts/run-fuzzer.sh build-fuzz/fuzz/fuzz_param_texts
set -uo pipefail
target=$1
name=$(basename "$target")
log=$(dirname "$(dirname "$target")")/$name.log
echo "fuzz: $name"
if ! "$target" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 >/dev/null 2>"$log"; then
  echo "fuzz: $name failed"
  cat "$log"
  exit 1
fi
