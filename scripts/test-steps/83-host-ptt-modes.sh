#!/usr/bin/env bash
# The push-to-talk modes through the Linux release of the desktop host (scripts/linux/build-bundle.sh's
# folder, on its own Qt) under a window manager on a virtual X display, the key pressed system-wide
# with the window minimised: hold with a release delay, and toggle, as the LiveKit server sees the
# published track; and the key watched while another X client holds the focus. LiveKit and the backend run on their default ports (7880, 8080), started part
# by part (web/e2e/stack-parts.ts); a stack already running there makes this step fail.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/scripts/host-stack-e2e.sh" --release e2e/hostPttModes.e2e.test.ts e2e/hostPtt.e2e.test.ts
