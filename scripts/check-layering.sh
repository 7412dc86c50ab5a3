#!/usr/bin/env bash
# Only port/ may include the operating system's headers.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dlfcn|poll|pthread|signal|spawn|termios|netdb|ifaddrs|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+|linux/[a-z_]+)\.h>'
hits=$(git ls-files '*.c' '*.cpp' '*.h' '*.hpp' 2>/dev/null | grep -v '^port/' | grep -v '/tests/' | xargs -r grep -nE "$pattern" || true)
if [ -n "$hits" ]; then
  echo "Operating-system headers outside port/:"
  echo "$hits"
  exit 1
fi
echo "layering: only port/ includes operating-system headers"
