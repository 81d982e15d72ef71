#!/usr/bin/env bash
# Returns once the dev backend and LiveKit answer; fails after WAIT_READY_TIMEOUT seconds (60).
set -uo pipefail
backend="http://127.0.0.1:${BRAKMOOR_PORT:-8080}"
livekit="http://127.0.0.1:${LIVEKIT_PORT:-7880}"
deadline=$((SECONDS + ${WAIT_READY_TIMEOUT:-60}))

answers() { curl -fs -o /dev/null --max-time 2 "$1"; }

until answers "$backend/control/state" && answers "$livekit/"; do
  if ((SECONDS >= deadline)); then
    echo "stack not ready after ${WAIT_READY_TIMEOUT:-60} s ($backend, $livekit)" >&2
    exit 1
  fi
  sleep 0.3
done
