#!/usr/bin/env bash
# The real desktop host under a virtual X display, driven through its remote-debugging port.
# The background checks start their own window manager (openbox) on that display.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
log="$(mktemp)"
start_xvfb || { echo "0 passed, 1 failed"; exit 1; }
(cd "$root/web" && npx vitest run --config vitest.e2e.config.ts e2e/host.e2e.test.ts e2e/hostPtt.e2e.test.ts \
  e2e/hostLevel.e2e.test.ts e2e/hostQuit.e2e.test.ts e2e/hostBackground.e2e.test.ts \
  e2e/hostNavigation.e2e.test.ts 2>&1) | tee "$log"
stop_xvfb
vitest_summary "$log"
