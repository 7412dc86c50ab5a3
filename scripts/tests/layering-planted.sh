#!/usr/bin/env bash
# The channel rule of check-layering.sh on a small tree of its own: a window
# header planted in an application's app/ folder and Qt Widgets planted in
# the framework's core are named and fail the rule; the tree without them
# passes.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/check-layering.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .
mkdir -p Main/ModuleApp/100G/ethernet/app Main/ModuleApp/100G/ethernet/ui Main/ModuleApp/100G/framework/src
printf '#include "app/EthernetChannel.h"\n#include <QObject>\n' > Main/ModuleApp/100G/ethernet/app/Clean.cpp
printf '#include "ui/FrmMain.h"\n' > Main/ModuleApp/100G/ethernet/ui/Window.cpp
printf '#include "framework/Channel.h"\n' > Main/ModuleApp/100G/framework/src/Core.cpp
git add -A

fail() { echo "FAILED: $*"; exit 1; }

ORVELIN_LAYERING_ROOT="$tree" "$script" channels >out.txt || fail "the clean tree fails: $(cat out.txt)"

printf '#include "ui/FrmMain.h"\n' > Main/ModuleApp/100G/ethernet/app/Planted.cpp
printf '#include <QWidget>\n' >> Main/ModuleApp/100G/framework/src/Core.cpp
git add -A
if ORVELIN_LAYERING_ROOT="$tree" "$script" channels >out.txt; then
  fail "the planted includes pass"
fi
grep -q 'Main/ModuleApp/100G/ethernet/app/Planted.cpp:1: a window.s header ("ui/FrmMain.h")' out.txt ||
  fail "the planted ui/ header is not named: $(cat out.txt)"
grep -q 'Main/ModuleApp/100G/framework/src/Core.cpp:2: Qt Widgets (QWidget)' out.txt ||
  fail "the planted Qt Widgets include is not named: $(cat out.txt)"
if grep -q 'ethernet/ui/Window.cpp' out.txt; then fail "a window's own include is held against it"; fi
echo "layering: planted includes in channel code are refused"
