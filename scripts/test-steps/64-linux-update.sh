#!/usr/bin/env bash
# The Linux release install updating itself (web/e2e/hostLinuxUpdate.e2e.test.ts): an install made
# by hand whose 0.1.7 is the Linux release (scripts/linux/build-bundle.sh, its files only) with a key
# made for this run in place of the development key, the local update server on its default port
# 3000, and the real host driven over DevTools under a virtual X display: a tampered tarball and one
# with a "../" entry refused with nothing written, a 0.1.8 that fails to start rolled back by the
# launcher, and the update to a whole 0.1.8 release (the same files in a 0.1.8 folder) running through the launcher with the same arguments on its own Qt. Runs in a network
# namespace of its own.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [[ -z "${BRAKMOOR_LINUX_UPDATE_NETNS:-}" ]]; then
  BRAKMOOR_LINUX_UPDATE_NETNS=1 exec "$root/scripts/netns-run.sh" bash "$0" "$@"
fi
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
log="$(mktemp)"
release="$(mktemp)"
build_or_fail "release build" bash -c "'$root/scripts/linux/build-bundle.sh' --no-archive >'$release'"
if start_xvfb; then
  (cd "$root/web" && BRAKMOOR_BUNDLE_DIR="$(tail -n 1 "$release")" npx vitest run --config vitest.e2e.config.ts e2e/hostLinuxUpdate.e2e.test.ts 2>&1) |
    tee "$log"
  stop_xvfb
else
  echo " Tests  1 failed (1)" >"$log"
fi
check "update server stops and frees its port" ports_free 3000
check "no host of the test install is left running" \
  bash -c '! ls -l /proc/[0-9]*/exe 2>/dev/null | grep -q "brakmoor-linux-update-.*/versions/"'
with_checks "$(vitest_summary "$log")"
