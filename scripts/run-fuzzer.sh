#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS (default 20) seconds, its output in
# <fuzz build>/<target>.log; prints that log when the target finds a fault.
# The seed is fixed (FUZZ_SEED, default 1) so that a run can be repeated;
# an input that runs longer than FUZZ_TIMEOUT seconds (default 30) is a
# fault. Inputs that fail are written beside the log.
#   scripts/run-fuzzer.sh build-fuzz/fuzz/fuzz_param_texts
set -uo pipefail
target=$1
name=$(basename "$target")
dir=$(dirname "$(dirname "$target")")
log=$dir/$name.log
echo "fuzz: $name"
if ! "$target" -max_total_time="${FUZZ_SECONDS:-20}" -seed="${FUZZ_SEED:-1}" -timeout="${FUZZ_TIMEOUT:-30}" \
  -artifact_prefix="$dir/$name-" -print_final_stats=0 >/dev/null 2>"$log"; then
  echo "fuzz: $name failed"
  cat "$log"
  exit 1
fi
