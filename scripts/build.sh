#!/usr/bin/env bash
# Builds the web client, then the desktop host that embeds it (preset "dev", build/host).
#   scripts/build.sh [TARGET]   builds only TARGET (./run builds just the executable)
# BUILD_DIR overrides build/host. Nothing is rebuilt when nothing changed: the web build is skipped
# while its sources hash as at the last build, and ninja finds the host up to date.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/web-build.sh"
"$root/scripts/cmake-preset.sh" dev "$@"
