#!/usr/bin/env bash
# Builds web/dist (tsc, then vite) unless the web sources, its packages and the deployment file are
# exactly as they were at the last build here: their hash is kept in build/web-dist.hash.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stamp="$root/build/web-dist.hash"
sources_hash() {
  cd "$root"
  {
    find web -path web/node_modules -prune -o -path web/dist -prune -o -path web/test-results \
      -prune -o -type f -print0
    printf '%s\0' config/deployment.json web/node_modules/.package-lock.json
  } | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}
hash="$(sources_hash)"
if [[ -f "$root/web/dist/index.html" && -f "$stamp" && "$(cat "$stamp")" == "$hash" ]]; then
  exit 0
fi
(cd "$root/web" && npm run --silent build)
mkdir -p "$(dirname "$stamp")"
echo "$hash" >"$stamp"
