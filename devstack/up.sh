#!/usr/bin/env bash
# Runs the whole local stack in the foreground: livekit-server (dev mode), the dev backend,
# the bot voices and, when present, the update server. Ctrl+C or SIGTERM stops all of it.
#
# Settings (environment): BRAKMOOR_PORT (8080), LIVEKIT_PORT (7880; ICE and TURN use the next
# three), BRAKMOOR_DATA_DIR (devstack/.data), BRAKMOOR_SIM_PLAYERS (6), BRAKMOOR_BOT_AUDIO
# (speech|tone), UPDATES_PORT (3000), BRAKMOOR_NO_UPDATES=1 (no update server),
# BRAKMOOR_NO_BOTS=1 (no bots). Other settings of the backend: see README.md.
set -euo pipefail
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
for port in "$BRAKMOOR_PORT" "$LIVEKIT_PORT"; do
  if port_busy "$port"; then
    echo "port $port on 127.0.0.1 is already in use: is another stack running?" >&2
    exit 1
  fi
done

names=()
pids=()
# Each child gets its own process group, so stopping it also stops anything it started.
start() { # name command...
  local name="$1"
  shift
  setsid "$@" &
  names+=("$name")
  pids+=($!)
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
    ((tick == 15)) && kill -TERM -- "-${pids[0]}" 2>/dev/null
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
livekit_config="port: $LIVEKIT_PORT
rtc:
  tcp_port: $((LIVEKIT_PORT + 1))
  udp_port: $((LIVEKIT_PORT + 2))
  use_external_ip: false
  enable_loopback_candidate: true
  ips:
    includes: [127.0.0.1/32]
turn:
  enabled: true
  udp_port: $((LIVEKIT_PORT + 3))
  bind_addresses: [127.0.0.1]
logging:
  level: info"
start livekit "$livekit_bin" --dev --bind 127.0.0.1 --node-ip 127.0.0.1 \
  --config-body "$livekit_config" >"$logs/livekit.log" 2>&1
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
cat <<INFO

Brakmoor dev stack is up (Ctrl+C stops it):
  world map      $base/map
  approval page  $base/link
  download page  $base/download
  web client     $base/app/
  LiveKit        $LIVEKIT_URL (keys devkey / secret)
  updates        http://127.0.0.1:$updates_port/updates/latest.json
  logs           $logs
INFO

# Whichever child ends first ends the stack: a half-running stack only confuses.
set +e
wait -n "${pids[@]}"
status=$?
for i in "${!pids[@]}"; do
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then echo "${names[$i]} stopped (exit $status); stopping the stack" >&2; fi
done
exit "$status"
