#!/usr/bin/env bash
# Cross-builds the Qt-free host libraries (core, ptt_hook, update) and their unit tests for 64-bit
# Windows with mingw-w64 (posix thread model), using the "windows-mingw" preset of host/.
#   scripts/windows/build-libs.sh [BUILD_DIR]   (default: build/windows-mingw)
# Third-party libraries come from build-third-party.sh (cached under build/third_party-mingw); the
# asset-table generator, which runs during the build, is built natively first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build/windows-mingw}")"
native_tools="$root/build/windows-native-tools"

BRAKMOOR_THIRD_PARTY_PREFIX="$("$root/scripts/windows/build-third-party.sh")"
export BRAKMOOR_THIRD_PARTY_PREFIX

cmake -S "$root/host" -B "$native_tools" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMOOR_WITH_SHELL=OFF \
  -DBRAKMOOR_WITH_UPDATE=OFF -DBRAKMOOR_TESTS=OFF >/dev/null
cmake --build "$native_tools" -j2 --target embed_assets >/dev/null
export BRAKMOOR_EMBED_ASSETS_TOOL="$native_tools/embed/embed_assets"

(cd "$root/host" && cmake --preset windows-mingw -B "$build" >/dev/null)
cmake --build "$build" -j2
