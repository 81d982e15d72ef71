#!/usr/bin/env bash
# The web client driven as a new user would against the local stack: in headless Chromium, and
# inside the real desktop host (build/host/brakmoor-voice, as the build step left it) under a
# virtual X display. The client is built with the deployment addresses, so the stack runs on its
# default ports (backend 8080, LiveKit 7880, updates 3000); a stack already running there makes
# this step fail. Screenshots of every screen: web/test-results/ui/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"

work="$(mktemp -d /tmp/brakmoor-ui-e2e.XXXXXX)"
log="$work/vitest.log"
source "$root/scripts/stack-lib.sh"
finish() {
  stop_xvfb
  stop_stack
  rm -rf "$work"
}
trap finish EXIT

rm -rf "$root/web/test-results/ui"
web_build_for_stack
if start_stack && start_xvfb; then
  trap finish EXIT # start_xvfb installs a trap of its own
  (cd "$root/web" && npx vitest run --config vitest.e2e.config.ts \
    e2e/ui.e2e.test.ts e2e/ui-devices.e2e.test.ts e2e/ui-a11y.e2e.test.ts \
    e2e/ui-desktop.e2e.test.ts e2e/ui-notices.e2e.test.ts 2>&1) | tee "$log"
  stop_xvfb
else
  stack_failed "$log"
fi

stop_stack
check "stack stops and frees its ports" ports_free 8080 7880 3000

with_checks "$(vitest_summary "$log")"
