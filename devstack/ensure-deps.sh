#!/usr/bin/env bash
# Set-up for the local stack, quick when everything is there: the pinned livekit-server built
# with the Go toolchain (cached in .cache/bin) and the bots' spoken phrases (espeak-ng + sox).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
livekit_tag="v1.13.5"
bin_dir="$here/.cache/bin"

if [[ ! -x "$bin_dir/server" ]] || ! "$bin_dir/server" --version 2>/dev/null | grep -qF "${livekit_tag#v}"; then
  command -v go >/dev/null || PATH="$PATH:/usr/local/go/bin"
  if ! command -v go >/dev/null; then
    echo "livekit-server needs the Go toolchain (go 1.24 or newer) to build; none found" >&2
    exit 1
  fi
  echo "building livekit-server $livekit_tag (once; cached in devstack/.cache/bin)"
  mkdir -p "$bin_dir"
  (cd "$here" && GOBIN="$bin_dir" nice -n 10 \
    go install "github.com/livekit/livekit-server/cmd/server@$livekit_tag")
fi

if [[ ! -d "$here/node_modules" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
(cd "$here" && node --import tsx src/bots/makeClips.ts)
