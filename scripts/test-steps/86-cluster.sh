#!/usr/bin/env bash
# LiveKit as a cluster in headless Chromium (web/e2e/cluster.e2e.test.ts): Redis and two
# livekit-server nodes behind the signal front of devstack/up.sh --cluster; the node hosting a
# call killed, then drained; Redis stopped during a call (10 s here, BRAKMOOR_REDIS_PAUSE_MS; the
# client behaves the same at 30 s). The client is built with the deployment addresses, so the
# stack uses the default ports (backend 8080, front 7880, nodes 7890/7900, Redis 6379) in the
# step's own network namespace.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [[ -z "${BRAKMOOR_STEP_NETNS:-}" ]]; then
  BRAKMOOR_STEP_NETNS=1 exec "$root/scripts/netns-run.sh" bash "${BASH_SOURCE[0]}" "$@"
fi
source "$root/scripts/test-lib.sh"
source "$root/scripts/stack-lib.sh"

work="$(mktemp -d /tmp/brakmoor-cluster-e2e.XXXXXX)"
log="$work/vitest.log"
trap 'rm -rf "$work"' EXIT

build_or_fail "local stack set-up" bash -c \
  "cd '$root/devstack' && { [[ -x .cache/bin/server && -d node_modules ]] || ./ensure-deps.sh; }"
command -v redis-server >/dev/null || { echo "redis-server missing"; echo "0 passed, 1 failed"; exit 1; }
web_build_for_stack

(cd "$root/web" && BRAKMOOR_E2E_WEB_DIST="$work/dist" npx vitest run \
  --config vitest.e2e.config.ts e2e/cluster.e2e.test.ts 2>&1) | tee "$log"

check "cluster stops and frees its ports" ports_free 8080 7880 7890 7900 6379

with_checks "$(vitest_summary "$log")"
