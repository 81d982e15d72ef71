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

parts_stack_ready
command -v redis-server >/dev/null || { echo "redis-server missing"; echo "0 passed, 1 failed"; exit 1; }

(cd "$root/web" && BRAKMOOR_E2E_WEB_DIST="$work/dist" npx vitest run \
  --config vitest.e2e.config.ts e2e/cluster.e2e.test.ts 2>&1) | tee "$log"

check "cluster stops and frees its ports" ports_free 8080 7880 7890 7900 6379

# devstack/up.sh --cluster itself: every part answers, the bots' room lives on one node, the
# stack outlives that node's death (the bots come back on the other), and it stops cleanly.
up_log="$work/up-cluster.log"
(cd "$root/devstack" && BRAKMOOR_DATA_DIR="$work/stack" BRAKMOOR_NO_UPDATES=1 BRAKMOOR_BOT_AUDIO=tone \
  BRAKMOOR_WEB_DIST="$work/dist" exec ./up.sh --cluster >"$up_log" 2>&1) &
up=$!
answers() { curl -fs -o /dev/null --max-time 2 "$1"; }
# room_node — 7890 or 7900, whichever hosts the dev room with participants (waits up to 60 s).
room_node() {
  local tick port
  for tick in $(seq 120); do
    for port in 7890 7900; do
      if curl -fs --max-time 2 "http://127.0.0.1:$port/debug/rooms" | grep -q '"Participants":{"'; then
        echo "$port"
        return 0
      fi
    done
    sleep 0.5
  done
  return 1
}
cluster_answers() {
  (cd "$root/devstack" && WAIT_READY_TIMEOUT=120 ./wait-ready.sh) &&
    answers http://127.0.0.1:7890/ && answers http://127.0.0.1:7900/ && answers http://127.0.0.1:7880/
}
check "up.sh --cluster: backend, front and both nodes answer" cluster_answers
host_port="$(room_node)"
check "up.sh --cluster: the bots' room is on one node" test -n "$host_port"
outlives_node() {
  local pid
  pid="$(pgrep -f "port: $host_port" | head -n 1)"
  [[ -n "$pid" ]] && kill -KILL "$pid" || return 1
  # The dead node answers no more: the first room found is the one the bots rejoined.
  [[ "$(room_node)" == "$((host_port == 7890 ? 7900 : 7890))" ]] && kill -0 "$up" 2>/dev/null
}
check "up.sh --cluster: outlives the hosting node, the bots rejoin on the other" outlives_node
kill -TERM "$up" 2>/dev/null
wait "$up" 2>/dev/null
check "up.sh --cluster stops and frees its ports" ports_free 8080 7880 7890 7900 6379
[[ "$CHECK_FAIL" == 0 ]] || tail -n 30 "$up_log"

with_checks "$(vitest_summary "$log")"
