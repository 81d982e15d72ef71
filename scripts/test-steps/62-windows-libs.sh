#!/usr/bin/env bash
# The Qt-free host libraries (core, push-to-talk, update) cross-built for 64-bit Windows with
# mingw-w64 against third-party libraries built from Debian's sources, and their unit tests run
# under wine64 (the keyboard-hook tests with injected keys are step 50's).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/windows/wine-env.sh"
build="$root/build/windows-mingw"
log="$(mktemp)"
unset DISPLAY  # nothing here needs a window

build_or_fail "cross-build" "$root/scripts/windows/build-libs.sh"
start_wine_prefix "$root/build/windows-libs-wine"
# Windows need a graphics driver; the null one makes them without any display.
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$WINESERVER" -w

for exe in core/core_tests ptt_hook/ptt_hook_tests ptt_hook/ptt_hook_alloc_tests \
  update/windows/update_windows_tests windows/session_end_tests; do
  echo "=== $exe"
  run_gtest "$build/$exe.exe" "$log"
done
rm -f "$log"

# The executable's version resource says the project version, the one in host/CMakeLists.txt.
version_resource() {
  local want got
  want="$(sed -nE 's/^project\(brakmoor_voice VERSION ([0-9.]+).*/\1/p' "$root/host/CMakeLists.txt")"
  got="$("$WINE" "$build/windows/version_resource_probe.exe" | tr -d '\r')"
  [[ -n "$want" && "$got" == "$want" ]] || { echo "resource: '$got', project: '$want'"; return 1; }
}
check "the version resource carries the project version" version_resource
# The executable carries the program icon the build rendered from the SVG, at every size.
icon_resource() {
  local got
  got="$("$WINE" "$build/windows/version_resource_probe.exe" icon | tr -d '\r')"
  [[ "$got" == "16 24 32 48 64 128 256" ]] || { echo "icon sizes: '$got'"; return 1; }
}
check "the executable carries the program icon at every size" icon_resource

with_checks "$GTEST_PASS passed, $GTEST_FAIL failed"
