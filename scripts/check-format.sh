#!/usr/bin/env bash
# Checks that every C and C++ file of the tree is formatted as .clang-format
# says, and names the files that differ. To format them:
#   git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
count=$(git ls-files '*.c' '*.cpp' '*.h' | wc -l)
differ=$(git ls-files -z '*.c' '*.cpp' '*.h' |
  xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
  echo "format: these files differ from .clang-format:"
  echo "$differ" | sed 's/^/  /'
  exit 1
fi
echo "format: $count files as .clang-format says"
