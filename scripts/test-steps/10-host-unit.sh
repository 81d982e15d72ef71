#!/usr/bin/env bash
# Builds the web client and the whole host (with the Qt shell), then runs the host's unit tests.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
if ! "$root/scripts/build.sh"; then
  echo "build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
ctest --test-dir "$root/build/host" --output-on-failure -j2 2>&1 | tee "$log"
ctest_summary "$log"
