#!/usr/bin/env bash
# The voice engine in headless Chromium against a real LiveKit server (the local stack's binary).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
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
(cd "$root/web" && VOICE_E2E_PIDFILE="$pidfile" \
  npx vitest run --config vitest.e2e.config.ts e2e/voice.e2e.test.ts 2>&1) | tee "$log"
vitest_summary "$log"
