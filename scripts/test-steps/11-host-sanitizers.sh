#!/usr/bin/env bash
# The Qt-free core and its tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/host-asan"
log="$(mktemp)"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if ! { cmake -S "$root/host" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAKMOOR_WITH_SHELL=OFF \
  -DBRAKMOOR_WEB_DIST="$root/web/dist" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null && cmake --build "$build"; }; then
  echo "sanitizer build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j2 2>&1 | tee "$log"
ctest_summary "$log"
