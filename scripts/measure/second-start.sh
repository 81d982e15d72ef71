#!/usr/bin/env bash
# Time to window of a second ./run with nothing changed: what ./run does before the window (the
# dependency check and the build), then the host until its window is mapped, without the local
# stack (its start is the same either way). Compared side by side in the same run with the build
# as it was before builds became incremental (every run: tsc, vite build, CMake configure, relink),
# reproduced by ANCHOR_BUILD (a copy of that build.sh). Needs DISPLAY (e.g. under Xvfb).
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

"$root/scripts/build.sh" brakmoor-voice >/dev/null  # the first start: everything built once
before=() after=()
for _ in $(seq "$trials"); do
  before+=("$(to_window "$anchor")")
  "$root/scripts/build.sh" brakmoor-voice >/dev/null  # settle after the anchor's rebuild
  after+=("$(to_window "$root/scripts/build.sh")")
done
b="$(printf '%s\n' "${before[@]}" | median)"
a="$(printf '%s\n' "${after[@]}" | median)"
echo "second start to window, median of $trials: before ${b}s (${before[*]}), after ${a}s (${after[*]})"
echo "ratio after/before: $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')"
