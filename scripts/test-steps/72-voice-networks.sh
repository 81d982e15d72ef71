#!/usr/bin/env bash
# Voice on networks that let no UDP through to the voice server: headless Chromium against the
# local stack's LiveKit server with UDP to it blocked from the start (media over ICE/TCP), and
# with UDP and TCP blocked (the failure names the media path); mid-call, the player's address
# changed and UDP cut (told as no sound, mended by ICE restarts). The tests set firewall rules with
# nft and re-address interfaces (root), so they run in a network namespace of their own and leave
# the machine alone.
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
  rm -f "$pidfile" "$log"
}
trap cleanup EXIT
for tool in nft unshare ip; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (scripts/apt-packages.txt)"
    echo "0 passed, 1 failed"
    exit 1
  fi
done
(cd "$root/web" && VOICE_E2E_PIDFILE="$pidfile" "$root/scripts/netns-run.sh" \
  npx vitest run --config vitest.e2e.config.ts e2e/voice-udp-blocked.e2e.test.ts \
  e2e/voice-network-changes.e2e.test.ts 2>&1) | tee "$log"
vitest_summary "$log"
