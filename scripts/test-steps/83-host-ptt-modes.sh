#!/usr/bin/env bash
# The push-to-talk modes through the real desktop host (build/host/brakmoor-voice, as the build
# step left it) under a window manager on a virtual X display, the key pressed system-wide with
# the window minimised: hold with a release delay, and toggle, as the LiveKit server sees the
# published track. LiveKit and the backend run on their default ports (7880, 8080), started part
# by part (web/e2e/stack-parts.ts); a stack already running there makes this step fail.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/scripts/host-stack-e2e.sh" e2e/hostPttModes.e2e.test.ts
