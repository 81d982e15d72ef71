#!/usr/bin/env bash
# The push-to-talk watch on X11: a virtual X display, another window holding the focus, keys typed
# with xdotool. The watch must report the armed shortcut and the keys must still reach that window.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/host"
log="$(mktemp)"
xev_log="$(mktemp)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -f "$log" "$xev_log"
}
trap cleanup EXIT

build_or_fail "build" "$root/scripts/cmake-preset.sh" dev ptt_x11_tests

display=""
for n in $(seq 91 160); do
  if [[ ! -e "/tmp/.X11-unix/X$n" && ! -e "/tmp/.X$n-lock" ]]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display"

# The window that has the focus while we type: xev prints every key and button it receives.
xev -event keyboard -event button -name ptt-focus-target >"$xev_log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 50); do
  window="$(xdotool search --name '^ptt-focus-target$' 2>/dev/null | head -n 1)" && [[ -n "$window" ]] && break
  sleep 0.1
done
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 20 20  # clicks go to the window under the pointer

"$build/ptt_hook/ptt_x11_tests" 2>&1 | tee "$log"
passed="$(grep -oE '^\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)"
failed="$(grep -oE '^\[  FAILED  \] [0-9]+ tests?,' "$log" | grep -oE '[0-9]+' || echo 0)"
[[ -n "$passed$failed" && "$passed$failed" != "00" ]] || failed=1

# Every "r" the tests typed is a key press in the focused window: nothing was swallowed.
r_presses="$(grep -A2 '^KeyPress event' "$xev_log" | grep -c 'keysym 0x72, r)')"
echo "key presses of r seen by the focused window: $r_presses"
check "keys still reach the focused window" test "$r_presses" -ge 10
# Likewise every side-button click reached the window under the pointer.
side_clicks="$(grep -A3 '^ButtonPress event' "$xev_log" | grep -cE 'button (8|9),')"
echo "side-button presses seen by the window: $side_clicks"
check "side buttons still reach the window" test "$side_clicks" -ge 6
echo "$((passed + CHECK_PASS)) passed, $((failed + CHECK_FAIL)) failed"
