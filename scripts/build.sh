#!/usr/bin/env bash
# Builds the web client, then the desktop host that embeds it. BUILD_DIR overrides build/host.
# scripts/build.sh [TARGET]   builds only TARGET (./run builds just the executable).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(cd "$root/web" && npm run --silent build)
build_dir="${BUILD_DIR:-$root/build/host}"
cmake -S "$root/host" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMOOR_WEB_DIST="$root/web/dist" >/dev/null
cmake --build "$build_dir" ${1:+--target "$1"}
