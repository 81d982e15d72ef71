#!/usr/bin/env bash
# Whom the client contacts during a call (web/e2e/voice-contacts.e2e.test.ts): the built client
# in headless Chromium, in a call with a talking bot on the local stack, once as the stack is
# configured and once with LiveKit at its defaults (public STUN servers in the join response).
# Every name looked up and every packet leaving is recorded; anything not in
# config/deployment.json fails. Runs as root in a network namespace (scripts/netns-run.sh, with a
# default route so that a packet to anywhere is seen leaving) and a mount namespace whose
# /etc/resolv.conf names the recording name server (Chromium gets one of its own).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/stack-lib.sh"

work="$(mktemp -d /tmp/brakmoor-contacts-e2e.XXXXXX)"
log="$work/vitest.log"
trap 'rm -rf "$work"' EXIT

parts_stack_ready

printf 'nameserver 127.0.0.154\n' >"$work/resolv.conf"
(cd "$root/web" && BRAKMOOR_E2E_WEB_DIST="$work/dist" "$root/scripts/netns-run.sh" \
  "$root/scripts/with-resolv-conf.sh" "$work/resolv.conf" \
  npx vitest run --config vitest.e2e.config.ts e2e/voice-contacts.e2e.test.ts 2>&1) | tee "$log"

vitest_summary "$log"
