#!/usr/bin/env bash
# The real desktop host in a call beside a talking bot while UDP to the voice server is cut and
# while the machine's address changes (web/e2e/hostNetwork.e2e.test.ts): the screen must say that no
# sound flows and the call must heal by itself. The test sets nft rules and re-addresses interfaces
# (root), so the step runs in a network namespace of its own, with LiveKit and the backend on their
# default ports inside it. Takes about two minutes.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/scripts/netns-run.sh" "$root/scripts/host-stack-e2e.sh" e2e/hostNetwork.e2e.test.ts
