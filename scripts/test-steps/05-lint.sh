#!/usr/bin/env bash
# Formatting and lint: clang-format, clang-tidy and the file-size limit over the host (see
# scripts/lint-host.sh; clang-tidy needs the "dev" build's generated sources and keeps its results
# under build/clang-tidy/, so only changed files are checked again), TypeScript types, ESLint and
# Prettier over web/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"

check "clang-format (host)" "$root/scripts/lint-host.sh" format
check "no file over 300 lines (host, outside tests)" "$root/scripts/lint-host.sh" size
check "clang-tidy (host)" "$root/scripts/lint-host.sh" tidy
check "README key list matches config/keys.json" node "$root/scripts/keys-readme.mjs" --check
check "tsc (web)" bash -c "cd '$root/web' && npx tsc -p ."
check "eslint (web)" bash -c "cd '$root/web' && npx eslint ."
check "prettier (web)" bash -c "cd '$root/web' && npx prettier --check ."
if [[ -f "$root/devstack/package.json" ]] && grep -q '"lint"' "$root/devstack/package.json"; then
  check "lint (devstack)" bash -c "cd '$root/devstack' && npm run --silent lint"
fi
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
