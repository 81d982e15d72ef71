#!/usr/bin/env bash
# The Linux release of the desktop host (scripts/linux/build-bundle.sh's folder, on its own Qt) minimised under a
# window manager on a virtual X display, with voice activation and a fake microphone that speaks
# in bursts: the LiveKit server must see the microphone open and close with the speech for two
# minutes. LiveKit and the backend run on their default ports (7880, 8080), started part by part
# (web/e2e/stack-parts.ts) and serving web/dist as the build step left it; a stack already
# running there makes this step fail. Takes about three minutes.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/scripts/host-stack-e2e.sh" --release e2e/hostMinimisedVoice.e2e.test.ts
