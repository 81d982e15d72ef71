#!/usr/bin/env bash
# The real desktop host under a virtual X display with a window manager (openbox): one program per
# user (a second start brings the first window to the front and ends with 0; a socket left by a
# killed program does not block), the tray's state and mute through the bridge where the display
# has no tray, and the update banner appearing by itself once the local update server (port 3000)
# comes back. Uses build/host/brakmoor-voice as the build step left it.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
log="$(mktemp)"
start_xvfb || { echo "0 passed, 1 failed"; exit 1; }
(cd "$root/web" && npx vitest run --config vitest.e2e.config.ts e2e/hostPresence.e2e.test.ts \
  e2e/hostUpdateRetry.e2e.test.ts 2>&1) | tee "$log"
stop_xvfb
check "update server stops and frees its port" ports_free 3000
with_checks "$(vitest_summary "$log")"
