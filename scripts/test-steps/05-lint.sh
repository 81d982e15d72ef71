#!/usr/bin/env bash
# Formatting and lint: clang-format over the host, TypeScript types, ESLint and Prettier over web/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"

check "clang-format (host)" bash -c "cd '$root/host' && find . \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror"
check "README key list matches config/keys.json" node "$root/scripts/keys-readme.mjs" --check
check "tsc (web)" bash -c "cd '$root/web' && npx tsc -p ."
check "eslint (web)" bash -c "cd '$root/web' && npx eslint ."
check "prettier (web)" bash -c "cd '$root/web' && npx prettier --check ."
if [[ -f "$root/devstack/package.json" ]] && grep -q '"lint"' "$root/devstack/package.json"; then
  check "lint (devstack)" bash -c "cd '$root/devstack' && npm run --silent lint"
fi
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
