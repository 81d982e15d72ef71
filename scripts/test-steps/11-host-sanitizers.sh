#!/usr/bin/env bash
# The Qt-free core and its tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
log="$(mktemp)"
build_or_fail "sanitizer build" "$root/scripts/cmake-preset.sh" asan
# The preset sets ASAN_OPTIONS (leaks, abort on error) and UBSAN_OPTIONS (halt on error).
(cd "$root/host" && ctest --preset asan 2>&1) | tee "$log"
ctest_summary "$log"
