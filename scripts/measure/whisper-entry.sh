#!/usr/bin/env bash
# scripts/netns-run.sh scripts/measure/whisper-entry.sh [ROUNDS]
# Entering range → audible at the whisper edge (20 m → 10 m, the speaker whispering) against the
# normal range's edge (200 m → 110 m, normal speech), in one run against the real livekit-server,
# headless Chromium as speaker and as a plain listening client. Prints both medians, their ratio
# and the load before and after. BRAKMOOR_WHISPER_REST_MS: how long the listener stays out before
# each entry (default 4000); BRAKMOOR_WHISPER_ORDER=normal-first swaps the entries within a round.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rounds="${1:-10}"
echo "load before: $(cat /proc/loadavg)"
(cd "$root/web" && BRAKMOOR_WHISPER_ENTRIES="$rounds" BRAKMOOR_WHISPER_REST_MS="${BRAKMOOR_WHISPER_REST_MS:-4000}" \
  BRAKMOOR_WHISPER_ORDER="${BRAKMOOR_WHISPER_ORDER:-whisper-first}" \
  npx vitest run --config vitest.e2e.config.ts e2e/voice-whisper.e2e.test.ts \
  -t 'times both entries' 2>&1) | grep -E 'WHISPER_ENTRY|passed|failed'
echo "load after: $(cat /proc/loadavg)"
