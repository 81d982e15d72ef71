#!/usr/bin/env bash
# The push-to-talk modes through the real desktop host (build/host/brakmoor-voice, as the build
# step left it) under a window manager on a virtual X display, the key pressed system-wide with
# the window minimised: hold with a release delay, and toggle, as the LiveKit server sees the
# published track. LiveKit and the backend run on their default ports (7880, 8080), started part
# by part (web/e2e/stack-parts.ts); a stack already running there makes this step fail.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"

work="$(mktemp -d /tmp/brakmoor-ptt-modes-e2e.XXXXXX)"
log="$work/vitest.log"
finish() {
  stop_xvfb
  rm -rf "$work"
}
trap finish EXIT

if ! (cd "$root/devstack" && [[ -x .cache/bin/server && -d node_modules ]] || ./ensure-deps.sh) \
  >"$work/deps.log" 2>&1; then
  cat "$work/deps.log"
  echo "0 passed, 1 failed"
  exit 0
fi
if start_xvfb; then
  trap finish EXIT # start_xvfb installs a trap of its own
  (cd "$root/web" && npx vitest run \
    --config vitest.e2e.config.ts e2e/hostPttModes.e2e.test.ts 2>&1) | tee "$log"
  stop_xvfb
else
  echo " Tests  1 failed (1)" >"$log"
fi

check "stack stops and frees its ports" ports_free 8080 7880

with_checks "$(vitest_summary "$log")"
