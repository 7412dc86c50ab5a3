#!/usr/bin/env bash
# The layering rules that can be read off the sources (docs/ARCHITECTURE.md):
#   os-headers  only port/ includes the operating system's headers
#   engines     a plug-in engine (Main/ModuleApp/.../engine/) includes neither
#               port/ nor Qt Widgets, nor the window or the application object
#               (framework/FormApp.h, framework/AppBase.h) nor any header of a
#               ui/ folder (ui/..., framework/ui/...): it is handed what it
#               needs of its channel
#   plugins     plug-ins (Main/ModuleApp/) reach the manager and the
#               communication library only through the plug-in contract
#               (Main/Rostagne/Platform/common/include, target plugin_contract):
#               they include none of their other headers and link neither
#   contract    the contract's headers include one another, port/handles.h
#               and the C library, nothing else
#   channels    what runs a channel without its window (the framework's
#               core, framework/src and framework/include, and a plug-in's
#               app/ and engine/ folders) includes neither Qt Widgets nor a
#               header of a ui/ folder
# Usage: check-layering.sh [rule...]   (every rule when none is named)
# ORVELIN_LAYERING_ROOT names another tree (a git work tree) to check.
# Test code (*/tests/*) is exempt. Set ORVELIN_QT_WIDGETS_DIR to the QtWidgets
# header folder when it is not in a usual place.
set -euo pipefail
cd "${ORVELIN_LAYERING_ROOT:-$(dirname "$0")/..}"

contract_dir=Main/Rostagne/Platform/common/include
manager_dirs=(Main/Rostagne/Platform/Harrowin Main/Rostagne/Platform/Communication)
manager_targets='Harrowin|harrowin_[a-z_]+|Communication|cm_codec'

sources() { git ls-files -- "$@" | grep -E '\.(c|cpp|h|hpp)$' | grep -v '/tests/' || true; }

# "<file>:<line> <delimiter> <name>" for every include line of the files on stdin.
includes() {
  xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' |
    sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">].*/\1 \2 \3/' || true
}

failed=0
report() { # <title> <hits>
  if [ -n "$2" ]; then
    echo "$1:"
    echo "$2"
    failed=1
  fi
}

check_os_headers() {
  local pattern='^(unistd|fcntl|dlfcn|poll|pthread|signal|spawn|termios|netdb|ifaddrs|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+|linux/[a-z_]+)\.h$'
  local hits
  hits=$(sources | grep -v '^port/' | includes | while read -r where delim name; do
    [ "$delim" = "<" ] && [[ "$name" =~ $pattern ]] && echo "$where: <$name>"
  done || true)
  report "Operating-system headers outside port/" "$hits"
  [ -n "$hits" ] || echo "layering: only port/ includes operating-system headers"
}

widgets_dir() {
  local d
  for d in "${ORVELIN_QT_WIDGETS_DIR:-}" /usr/include/qt6/QtWidgets /usr/include/*/qt6/QtWidgets; do
    [ -n "$d" ] && [ -d "$d" ] && { echo "$d"; return; }
  done
}

check_engines() {
  local widgets hits
  widgets=$(widgets_dir)
  hits=$(sources 'Main/ModuleApp/' | grep '/engine/' | includes | while read -r where delim name; do
    if [[ "$name" == port/* ]]; then
      echo "$where: port/ ($name)"
    elif [[ "$name" == framework/FormApp.h || "$name" == framework/AppBase.h ]]; then
      echo "$where: the window or the application object ($name)"
    elif [[ "$name" == ui/* || "$name" == */ui/* ]]; then
      echo "$where: a ui/ header ($name)"
    elif [ "$delim" = "<" ] && { [[ "$name" == QtWidgets || "$name" == QtWidgets/* ]] ||
                                 { [ -n "$widgets" ] && [ -e "$widgets/$name" ]; }; }; then
      echo "$where: Qt Widgets ($name)"
    fi
  done || true)
  report "Engines that include port/, Qt Widgets, the window, the application object or ui/ headers" "$hits"
  [ -n "$hits" ] || echo "layering: engines include neither port/, Qt Widgets, the window, the application object nor ui/ headers"
}

check_plugins() {
  local hits links name
  # Header names found only in the manager's and the communication library's
  # own folders (a name that also exists elsewhere is not held against anyone).
  local -A internal=()
  for name in $(comm -23 \
      <(git ls-files -- "${manager_dirs[@]}" | grep -E '\.(h|hpp)$' | sed 's#.*/##' | sort -u) \
      <(git ls-files | grep -E '\.(h|hpp)$' | grep -v -e "^${manager_dirs[0]}/" -e "^${manager_dirs[1]}/" |
          sed 's#.*/##' | sort -u)); do
    internal[$name]=1
  done
  hits=$(sources 'Main/ModuleApp/' | includes | while read -r where delim name; do
    if [[ "$name" == *Harrowin/* || "$name" == *Communication/* || -n "${internal[${name##*/}]:-}" ]]; then
      [ "$delim" = "<" ] && echo "$where: <$name>" || echo "$where: \"$name\""
    fi
  done || true)
  report "Plug-in code that includes a header of the manager or the communication library outside the contract" "$hits"
  # The manager's end-to-end tests (harrowin_test_*) that a plug-in's test
  # folder declares are names of tests, not targets of the manager: their rule
  # (orvelin_plugin_over_emulator_test) links the manager for them.
  links=$(git ls-files -- 'Main/ModuleApp/*CMakeLists.txt' | xargs -r grep -nHE "^[^#]*\\b($manager_targets)\\b" |
    sed -E 's/\bharrowin_test_[a-z0-9_]+\b//g' | grep -E "^[^:]+:[0-9]+:[^#]*\\b($manager_targets)\\b" || true)
  report "Plug-in build rules that name the manager's or the communication library's targets" "$links"
  [ -n "$hits$links" ] || echo "layering: plug-ins reach the manager only through the contract"
}

check_contract() {
  local hits
  hits=$(git ls-files -- "$contract_dir" | grep -E '\.(h|hpp)$' | includes | while read -r where delim name; do
    [ "$delim" = '"' ] || continue
    [ "$name" = port/handles.h ] && continue
    [ -n "$(git ls-files -- "$contract_dir/$name")" ] || echo "$where: \"$name\""
  done || true)
  report "Contract headers that include from outside the contract" "$hits"
  [ -n "$hits" ] || echo "layering: the contract includes only itself and port/handles.h"
}

check_channels() {
  local widgets hits
  widgets=$(widgets_dir)
  hits=$(sources 'Main/ModuleApp/' | grep -E '^Main/ModuleApp/[^/]+/framework/(src|include)/|/(app|engine)/' |
    includes | while read -r where delim name; do
    if [[ "$name" == ui/* || "$name" == */ui/* ]] && [ "$delim" = '"' ]; then
      echo "$where: a window's header (\"$name\")"
    elif [ "$delim" = "<" ] && { [[ "$name" == QtWidgets || "$name" == QtWidgets/* ]] ||
                                 { [ -n "$widgets" ] && [ -e "$widgets/$name" ]; }; }; then
      echo "$where: Qt Widgets ($name)"
    fi
  done || true)
  report "Channel code that includes Qt Widgets or a window's header" "$hits"
  [ -n "$hits" ] || echo "layering: channels include neither Qt Widgets nor a window's header"
}

rules=("$@")
[ ${#rules[@]} -gt 0 ] || rules=(os-headers engines plugins contract channels)
for rule in "${rules[@]}"; do
  case "$rule" in
    os-headers) check_os_headers ;;
    engines) check_engines ;;
    plugins) check_plugins ;;
    contract) check_contract ;;
    channels) check_channels ;;
    *) echo "unknown rule: $rule" >&2; exit 2 ;;
  esac
done
exit $failed
