#!/usr/bin/env bash
# Runs the whole local stack in the foreground: livekit-server (dev mode), the dev backend,
# the bot voices and, when present, the update server. Ctrl+C or SIGTERM stops all of it.
#
# Settings (environment): BRAKMOOR_PORT (8080), LIVEKIT_PORT (7880; ICE and TURN use the next
# three), BRAKMOOR_DATA_DIR (devstack/.data), BRAKMOOR_SIM_PLAYERS (6), BRAKMOOR_BOT_AUDIO
# (speech|tone), UPDATES_PORT (3000), BRAKMOOR_NO_UPDATES=1 (no update server),
# BRAKMOOR_NO_BOTS=1 (no bots). Other settings of the backend: see README.md.
#
# --cluster (or BRAKMOOR_CLUSTER=1): LiveKit as a cluster of two nodes sharing one Redis
# (BRAKMOOR_REDIS_PORT, 6379), each with its own signal, RTC and TURN ports (LIVEKIT_NODE_PORTS,
# "7890 7900": signal on each, RTC and TURN on the next three, TURN relays on the three after), behind one signal address on
# LIVEKIT_PORT (src/cluster/front.ts), which the backend hands out as the LiveKit URL.
set -euo pipefail
cluster="${BRAKMOOR_CLUSTER:-0}"
for arg in "$@"; do
  case "$arg" in
    --cluster) cluster=1 ;;
    *) echo "unknown option: $arg (known: --cluster)" >&2; exit 2 ;;
  esac
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

export BRAKMOOR_PORT="${BRAKMOOR_PORT:-8080}"
export LIVEKIT_PORT="${LIVEKIT_PORT:-7880}"
export LIVEKIT_URL="${LIVEKIT_URL:-ws://127.0.0.1:$LIVEKIT_PORT}"
export BRAKMOOR_DATA_DIR="${BRAKMOOR_DATA_DIR:-$here/.data}"
export BRAKMOOR_UPDATE_MANIFEST_URL="${BRAKMOOR_UPDATE_MANIFEST_URL:-http://127.0.0.1:${UPDATES_PORT:-3000}/updates/latest.json}"
livekit_bin="${LIVEKIT_SERVER_BIN:-$here/.cache/bin/server}"
logs="$BRAKMOOR_DATA_DIR/logs"
mkdir -p "$logs"

if [[ ! -x "$livekit_bin" || ! -d "$here/node_modules" ]]; then "$here/ensure-deps.sh"; fi

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
busy_ports=("$BRAKMOOR_PORT" "$LIVEKIT_PORT")
if [[ "$cluster" == 1 ]]; then
  redis_port="${BRAKMOOR_REDIS_PORT:-6379}"
  read -r -a node_ports <<<"${LIVEKIT_NODE_PORTS:-$((LIVEKIT_PORT + 10)) $((LIVEKIT_PORT + 20))}"
  busy_ports+=("$redis_port" "${node_ports[@]}")
  command -v redis-server >/dev/null || { echo "redis-server is missing (apt-get install redis-server)" >&2; exit 1; }
fi
for port in "${busy_ports[@]}"; do
  if port_busy "$port"; then
    echo "port $port on 127.0.0.1 is already in use: is another stack running?" >&2
    exit 1
  fi
done

names=()
pids=()
# The parts whose end ends the stack; a cluster's nodes and Redis may come and go.
watched=()
# Each child gets its own process group, so stopping it also stops anything it started.
start() { # name command...
  local name="$1"
  shift
  setsid "$@" &
  names+=("$name")
  pids+=($!)
  [[ "$cluster" == 1 && "$name" =~ ^(livekit-[0-9]+|redis)$ ]] || watched+=($!)
}

stop_all() {
  trap - EXIT INT TERM
  local i pid alive
  # Last started first: the bots leave the room before LiveKit goes.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM -- "-${pids[$i]}" 2>/dev/null || true; done
  for tick in $(seq 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    # LiveKit drains rooms on the first signal and stops at once on the second.
    if ((tick == 15)); then for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done; fi
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Where UDP is blocked, media goes over ICE/TCP on tcp_port. LiveKit announces every address it
# gathers as the node IP (127.0.0.1), keeps one of those alike candidates, and answers a TCP
# connection only on the local address that one was gathered from: loopback alone is gathered.
# LiveKit's own TURN server (UDP, loopback only) makes the join response name only LiveKit itself:
# without a TURN or STUN server of its own, LiveKit hands every client and bot the public STUN
# servers of Google and Twilio, and they would look them up.
# livekit_config PORT [REDIS_PORT] — one node's settings: signal on PORT, RTC and TURN next.
livekit_config() {
  echo "port: $1
rtc:
  tcp_port: $(($1 + 1))
  udp_port: $(($1 + 2))
  use_external_ip: false
  enable_loopback_candidate: true
  ips:
    includes: [127.0.0.1/32]
logging:
  level: info
turn:
  enabled: true
  udp_port: $(($1 + 3))
  bind_addresses: [127.0.0.1]"
  # Rooms, participants and the node list live in Redis: any node takes a signal connection
  # and relays it to the node that hosts the room; a room whose node is gone is re-created on
  # a node still alive at the next join. Nodes on one machine need TURN relay ports of their
  # own, not the shared default range.
  if [[ -n "${2:-}" ]]; then echo "  relay_range_start: $(($1 + 4))
  relay_range_end: $(($1 + 6))
redis:
  address: 127.0.0.1:$2"; fi
}
# wait_answers URL — up to 60 s for a node to answer.
wait_answers() {
  local tick
  for tick in $(seq 200); do curl -fs -o /dev/null --max-time 2 "$1" && return 0; sleep 0.3; done
  echo "$1 did not answer" >&2
  return 1
}
if [[ "$cluster" == 1 ]]; then
  start redis redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
    --dir "$BRAKMOOR_DATA_DIR" >"$logs/redis.log" 2>&1
  for tick in $(seq 100); do port_busy "$redis_port" && break; sleep 0.1; done
  node_addresses=()
  for i in "${!node_ports[@]}"; do
    # LIVEKIT_PORT would set the node's signal port: LiveKit reads its settings from LIVEKIT_*.
    start "livekit-$((i + 1))" env -u LIVEKIT_PORT "$livekit_bin" --dev --bind 127.0.0.1 --node-ip 127.0.0.1 \
      --config-body "$(livekit_config "${node_ports[$i]}" "$redis_port")" >"$logs/livekit-$((i + 1)).log" 2>&1
    node_addresses+=("127.0.0.1:${node_ports[$i]}")
  done
  for port in "${node_ports[@]}"; do wait_answers "http://127.0.0.1:$port/"; done
  start front node --import tsx src/cluster/main.ts "$LIVEKIT_PORT" "${node_addresses[@]}" \
    >"$logs/front.log" 2>&1
else
  start livekit "$livekit_bin" --dev --bind 127.0.0.1 --node-ip 127.0.0.1 \
    --config-body "$(livekit_config "$LIVEKIT_PORT")" >"$logs/livekit.log" 2>&1
fi
start backend node --import tsx src/main.ts

"$here/wait-ready.sh"

if [[ "${BRAKMOOR_NO_BOTS:-0}" != 1 ]]; then
  # NODE_ENV=production keeps the RTC library's debug logging quiet.
  start bots env NODE_ENV=production node --import tsx src/bots/main.ts >"$logs/bots.log" 2>&1
fi
updates_port="${UPDATES_PORT:-3000}"
if [[ "${BRAKMOOR_NO_UPDATES:-0}" != 1 && -f "$here/update-server/server.mjs" ]]; then
  if port_busy "$updates_port"; then
    echo "port $updates_port is in use: not starting the update server" >&2
  else
    start updates node "$here/update-server/server.mjs" --port "$updates_port"
  fi
fi

base="http://127.0.0.1:$BRAKMOOR_PORT"
if [[ "$cluster" == 1 ]]; then
  cluster_info="
                 a front to the nodes ${node_addresses[*]}; Redis 127.0.0.1:$redis_port"
fi
cat <<INFO

Brakmoor dev stack is up (Ctrl+C stops it):
  world map      $base/map
  approval page  $base/link
  download page  $base/download
  web client     $base/app/
  LiveKit        $LIVEKIT_URL (keys devkey / secret)${cluster_info:-}
  updates        http://127.0.0.1:$updates_port/updates/latest.json
  logs           $logs
INFO

# Whichever watched child ends first ends the stack: a half-running stack only confuses.
set +e
wait -n "${watched[@]}"
status=$?
for i in "${!pids[@]}"; do
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then echo "${names[$i]} stopped (exit $status); stopping the stack" >&2; fi
done
exit "$status"
