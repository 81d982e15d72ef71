#!/usr/bin/env bash
# Builds the shaper into build/netshape/netshape (when its sources changed) and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pkg-config --exists libnetfilter_queue || {
  echo "netshape needs libnetfilter-queue-dev (scripts/ensure-deps.sh installs it)" >&2
  exit 1
}
make -s -C "$root/scripts/netshape" OUT="$root/build/netshape" >&2
echo "$root/build/netshape/netshape"
