#!/usr/bin/env bash
# The built client in real Chromium with a stored push-to-talk key that cannot be bound: the main
# screen and the settings sheet explain it in German until another key is recorded. Builds web/dist
# when it is missing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if [[ ! -f "$root/web/dist/index.html" ]] && ! (cd "$root/web" && npm run --silent build >/dev/null); then
  echo "web build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
(cd "$root/web" && npx vitest run --config vitest.e2e.config.ts e2e/pttNotice.e2e.test.ts 2>&1) | tee "$log"
vitest_summary "$log"
