#!/usr/bin/env bash
# Builds the web client and the whole host (with the Qt shell), then runs the host's unit tests.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
build_or_fail "build" "$root/scripts/build.sh"
(cd "$root/host" && ctest --preset dev 2>&1) | tee "$log"
ctest_summary "$log"
