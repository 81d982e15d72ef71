#!/usr/bin/env bash
# scripts/host-stack-e2e.sh [--release] TEST_FILE... — runs web/e2e test files that drive the real
# desktop host (build/host/brakmoor-voice, as the build step left it) on a virtual X display against
# LiveKit and the backend on their default ports (7880, 8080), which the test starts part by part; then
# checks the stack freed its ports and prints the step's summary line. Shared by the host-with-voice
# test steps. With --release the host is the Linux release instead: scripts/linux/build-bundle.sh's
# folder (built or brought up to date first), started through its launcher on its own Qt.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
release=0
if [[ "${1:-}" == --release ]]; then
  release=1
  shift
fi

work="$(mktemp -d /tmp/brakmoor-host-stack-e2e.XXXXXX)"
log="$work/vitest.log"
finish() {
  stop_xvfb
  rm -rf "$work"
}
trap finish EXIT

if ! (cd "$root/devstack" && [[ -x .cache/bin/server && -d node_modules ]] || ./ensure-deps.sh) \
  >"$work/deps.log" 2>&1; then
  cat "$work/deps.log"
  echo "0 passed, 1 failed"
  exit 0
fi
if ((release)); then
  build_or_fail "release build" bash -c "'$root/scripts/linux/build-bundle.sh' --no-archive >'$work/release'"
  version_folder="$(tail -n 1 "$work/release")"
  export BRAKMOOR_HOST_BINARY="${version_folder%/versions/*}/brakmoor-voice"
fi
if start_xvfb; then
  trap finish EXIT # start_xvfb installs a trap of its own
  (cd "$root/web" && npx vitest run --config vitest.e2e.config.ts "$@" 2>&1) | tee "$log"
  stop_xvfb
else
  echo " Tests  1 failed (1)" >"$log"
fi

check "stack stops and frees its ports" ports_free 8080 7880

with_checks "$(vitest_summary "$log")"
