#!/usr/bin/env bash
# The local stack: REST, stream and LiveKit tests against a stack started by devstack/up.sh on
# ports of its own, so a dev stack on the default ports may keep running. (Types, lint and
# format of devstack/ are checked by 05-lint through "npm run lint".)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
cd "$root/devstack"

export BRAKMOOR_PORT=18080 LIVEKIT_PORT=17880 UPDATES_PORT=13000
export BRAKMOOR_NO_UPDATES=1 BRAKMOOR_SIM_PLAYERS=3 BRAKMOOR_BOT_AUDIO=tone
export BRAKMOOR_KEEPALIVE_MS=300
export BRAKMOOR_DATA_DIR="$(mktemp -d /tmp/brakmoor-devstack-test.XXXXXX)"
log="$BRAKMOOR_DATA_DIR/node-test.log"

./up.sh >"$BRAKMOOR_DATA_DIR/up.log" 2>&1 &
stack=$!
stop_stack() {
  kill -TERM "$stack" 2>/dev/null
  wait "$stack" 2>/dev/null
}
trap 'stop_stack; rm -rf "$BRAKMOOR_DATA_DIR"' EXIT

if WAIT_READY_TIMEOUT=120 ./wait-ready.sh; then
  DEVSTACK_URL="http://127.0.0.1:$BRAKMOOR_PORT" NODE_ENV=production \
    node --import tsx --test --test-concurrency=1 test/*.test.ts >"$log" 2>&1
  cat "$log"
else
  echo "stack did not come up:"
  cat "$BRAKMOOR_DATA_DIR/up.log"
  echo "# pass 0" >"$log"
  echo "# fail 1" >>"$log"
fi

stop_stack
check "stack stops and frees its ports" ports_free "$BRAKMOOR_PORT" "$LIVEKIT_PORT"

with_checks "$(node_test_summary "$log")"
