#!/usr/bin/env bash
# Who talks, who hears the local player and one-click mute, in headless Chromium against the local
# stack with its talking bots. The client is built with the deployment addresses, so the stack
# runs on its default ports (backend 8080, LiveKit 7880, updates 3000). Also takes the main
# screen's picture (test-results/main-screen.png; BRAKMOOR_MAIN_SCREEN_PNG=docs/main-screen.png
# refreshes the README's). PRESENCE_E2E_FILES may name other browser test files (under web/) to
# run against the same stack.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"

work="$(mktemp -d /tmp/brakmoor-presence-e2e.XXXXXX)"
log="$work/vitest.log"
source "$root/scripts/stack-lib.sh"
trap 'stop_stack; rm -rf "$work"' EXIT

touch "$work/started"
web_build_for_stack
read -r -a files <<<"${PRESENCE_E2E_FILES:-e2e/ui-presence.e2e.test.ts}"
if start_stack; then
  (cd "$root/web" && npx vitest run --config vitest.e2e.config.ts "${files[@]}" 2>&1) | tee "$log"
else
  stack_failed "$log"
fi

stop_stack
check "stack stops and frees its ports" ports_free 8080 7880 3000
shot="$root/${BRAKMOOR_MAIN_SCREEN_PNG:-test-results/main-screen.png}"
check "main screen picture written" test "$shot" -nt "$work/started"

with_checks "$(vitest_summary "$log")"
