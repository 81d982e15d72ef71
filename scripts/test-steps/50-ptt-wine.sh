#!/usr/bin/env bash
# The push-to-talk watch on Windows: the state machine and the real low-level keyboard hook,
# cross-built with mingw-w64 and run under wine64, with keys injected through SendInput.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/windows-mingw"
log="$(mktemp)"

export WINEPREFIX="$root/build/ptt-wine/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$WINEPREFIX"  # wine boots an empty folder but will not make its parents
unset DISPLAY  # hooks and SendInput need no X display; keep wine off any desktop of the caller
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
cleanup() {
  "$wineserver" -k 2>/dev/null  # only the server of this prefix, and its programs
  "$wineserver" -w 2>/dev/null
  rm -f "$log"
}
trap cleanup EXIT

build_or_fail "cross-build" "$root/scripts/windows/build-libs.sh" ptt_hook_wine_tests

# A fresh prefix boots once (several seconds); later runs reuse it.
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
run_tests() { timeout 600 "$wine" "$build/ptt_hook/ptt_hook_wine_tests.exe" "$@" 2>&1 | tr -d '\r' | tee "$log"; }
run_tests
# wine now and then loses injected keys on their way into the hook chain (roughly one run in six
# here: the observer hook, last in the chain, never sees them). A failed run gets one more try of
# the failed tests, and that try's result is what counts; the first failure stays in the log.
if grep -qE '^\[  FAILED  \] [0-9]+ tests?,' "$log"; then
  filter="$(grep -oE '^\[  FAILED  \] [A-Za-z0-9_./]+$' "$log" | awk '{print $NF}' | sort -u | paste -sd: -)"
  total="$(grep -oE '^\[==========\] [0-9]+ tests' "$log" | grep -oE '[0-9]+' | head -n 1)"
  retried="$(tr ':' '\n' <<<"$filter" | grep -c .)"
  echo "retrying after a failed run: $filter"
  run_tests --gtest_filter="$filter"
  again_passed="$(grep -oE '^\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$')"
  again_failed="$(grep -oE '^\[  FAILED  \] [0-9]+ tests?,' "$log" | grep -oE '[0-9]+')"
  [[ -z "$again_passed$again_failed" ]] && again_failed="$retried"
  echo "$((${total:-0} - ${again_failed:-0})) passed, ${again_failed:-0} failed"
  exit 0
fi
passed="$(grep -oE '^\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$')"
failed="$(grep -oE '^\[  FAILED  \] [0-9]+ tests?,' "$log" | grep -oE '[0-9]+')"
if [[ -z "$passed" && -z "$failed" ]]; then failed=1; fi
echo "${passed:-0} passed, ${failed:-0} failed"
