#!/usr/bin/env bash
# Cross-builds the Qt-free host libraries (core, ptt_hook, update) and their unit tests for 64-bit
# Windows with mingw-w64 (posix thread model): preset "mingw-cross" of host/.
#   scripts/windows/build-libs.sh [TARGET...]   (default: everything; BUILD_DIR overrides
#                                                 build/windows-mingw)
# Third-party libraries come from build-third-party.sh (cached under build/third_party-mingw); the
# asset-table generator, which runs during the build, comes from the native "dev" build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

BRAKMOOR_THIRD_PARTY_PREFIX="$("$root/scripts/windows/build-third-party.sh")"
export BRAKMOOR_THIRD_PARTY_PREFIX

BUILD_DIR="" "$root/scripts/cmake-preset.sh" dev embed_assets >/dev/null
export BRAKMOOR_EMBED_ASSETS_TOOL="$root/build/host/embed/embed_assets"

"$root/scripts/cmake-preset.sh" mingw-cross "$@"
