#!/usr/bin/env bash
# Connections that break during a call, in headless Chromium against the local stack started part
# by part (web/e2e/stack-parts.ts): LiveKit killed and restarted, the backend restarted, a revoked
# token, the backend down at start, LiveKit's media ports blocked with nft for 30 s (root, inside
# the step's own network namespace), the browser stopped for a minute. The client is built with
# the deployment addresses, so the stack uses its default ports (backend 8080, LiveKit 7880); a
# stack already running there makes this step fail. Takes about seven minutes.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Its firewall rules and default ports must touch nothing outside: run in a namespace of its own.
if [[ -z "${BRAKMOOR_STEP_NETNS:-}" ]]; then
  BRAKMOOR_STEP_NETNS=1 exec "$root/scripts/netns-run.sh" bash "${BASH_SOURCE[0]}" "$@"
fi
source "$root/scripts/test-lib.sh"
source "$root/scripts/stack-lib.sh"

work="$(mktemp -d /tmp/brakmoor-conn-e2e.XXXXXX)"
log="$work/vitest.log"
trap 'rm -rf "$work"' EXIT

parts_stack_ready

(cd "$root/web" && BRAKMOOR_E2E_WEB_DIST="$work/dist" npx vitest run \
  --config vitest.e2e.config.ts e2e/connection.e2e.test.ts 2>&1) | tee "$log"

check "stack stops and frees its ports" ports_free 8080 7880

with_checks "$(vitest_summary "$log")"
