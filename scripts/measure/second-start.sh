#!/usr/bin/env bash
# Time to window of ./run: what it does before the window (the dependency check and the build),
# then the host until its window is mapped, without the local stack (its start is the same either
# way). Measured side by side in one run:
#   first   the first ./run after the web sources changed (tsc, vite, the assets embedded again,
#           the executable relinked); reproduced by dropping the web build's stamp
#   second  a second ./run with nothing changed
#   anchor  a second ./run with the build as it was before builds became incremental (every run:
#           tsc, vite build, CMake configure, relink), reproduced by ANCHOR_BUILD (a copy of that
#           build.sh)
# Needs DISPLAY (e.g. under Xvfb).
#   scripts/measure/second-start.sh ANCHOR_BUILD [trials=3]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
anchor="$1"
trials="${2:-3}"

to_window() { # BUILD_SCRIPT — seconds from start to the mapped host window
  local start pid seconds
  start="$(date +%s.%N)"
  "$root/scripts/ensure-deps.sh" >/dev/null
  "$1" brakmoor-voice >/dev/null
  "$root/build/host/brakmoor-voice" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name '^Brakmoor$' >/dev/null
  seconds="$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$seconds"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

"$root/scripts/build.sh" brakmoor-voice >/dev/null # everything built once
first=() second=() before=()
for _ in $(seq "$trials"); do
  rm -f "$root/build/web-dist.hash"
  first+=("$(to_window "$root/scripts/build.sh")")
  second+=("$(to_window "$root/scripts/build.sh")")
  before+=("$(to_window "$anchor")")
  "$root/scripts/build.sh" brakmoor-voice >/dev/null # settle after the anchor's rebuild
done
f="$(printf '%s\n' "${first[@]}" | median)"
s="$(printf '%s\n' "${second[@]}" | median)"
b="$(printf '%s\n' "${before[@]}" | median)"
echo "start to window, median of $trials: first ${f}s (${first[*]}), second ${s}s (${second[*]}),"
echo "  second with the anchor's build ${b}s (${before[*]})"
echo "ratio second/first: $(ratio "$s" "$f")"
echo "ratio second/anchor: $(ratio "$s" "$b")"
