#!/usr/bin/env bash
# The web client's unit and component tests.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
(cd "$root/web" && npx vitest run --reporter=default 2>&1) | tee "$log"
vitest_summary "$log"
