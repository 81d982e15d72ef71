#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing; quiet and quick when all is there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done <"$root/scripts/apt-packages.txt"
if ((${#missing[@]})); then
  echo "installing Debian packages: ${missing[*]}"
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Windows cross-build compiles its third-party libraries from Debian source packages; fetch
# them while the network is there (the test steps may run in a namespace without it).
"$root/scripts/windows/fetch-sources.sh" >/dev/null ||
  echo "warning: Debian sources for the Windows cross-build could not be fetched" >&2

npm_ci() { # dir
  local dir="$1"
  [[ -f "$dir/package-lock.json" ]] || return 0
  if [[ ! -d "$dir/node_modules" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
npm_ci "$root/web"
npm_ci "$root/devstack"
[[ -x "$root/devstack/ensure-deps.sh" ]] && "$root/devstack/ensure-deps.sh"
exit 0
