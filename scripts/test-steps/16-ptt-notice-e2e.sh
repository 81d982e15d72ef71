#!/usr/bin/env bash
# The built client in real Chromium with a stored push-to-talk key that cannot be bound: the main
# screen and the settings sheet explain it in German until another key is recorded. Builds web/dist
# when the web sources changed since its last build.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
build_or_fail "web build" "$root/scripts/web-build.sh"
(cd "$root/web" && npx vitest run --config vitest.e2e.config.ts e2e/pttNotice.e2e.test.ts 2>&1) | tee "$log"
vitest_summary "$log"
