#!/usr/bin/env bash
# The voice engine in Chromium against a real LiveKit server (the local stack's binary): headless,
# in a window on a virtual X display for a page hidden behind another tab, and noise suppression
# against key clicks and hiss from a fake microphone file; a hostile player's flood of tracks, and
# the output limiter against a hostile client's full-scale noise; a whisper that the voice server
# keeps from everyone beyond the whisper range.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
log="$(mktemp)"
pidfile="$(mktemp)"
# Should the runner die before its own clean-up, the LiveKit server it started goes too.
cleanup() {
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)"
  if [[ -n "$pid" ]]; then kill -KILL -- "-$pid" 2>/dev/null || true; fi
  rm -f "$pidfile"
}
trap cleanup EXIT
start_xvfb || { echo "0 passed, 1 failed"; exit 1; }
# start_xvfb sets its own exit trap; both clean-ups must run (a lost display also ends the
# windowed Chromium).
trap 'cleanup; stop_xvfb' EXIT
(cd "$root/web" && VOICE_E2E_PIDFILE="$pidfile" \
  npx vitest run --config vitest.e2e.config.ts e2e/voice.e2e.test.ts e2e/voice-hidden.e2e.test.ts \
  e2e/voice-denoise.e2e.test.ts e2e/voice-flood.e2e.test.ts e2e/voice-ears.e2e.test.ts \
  e2e/voice-whisper.e2e.test.ts \
  2>&1) | tee "$log"
stop_xvfb
vitest_summary "$log"
