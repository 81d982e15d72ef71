#!/usr/bin/env bash
# Fetches the sources of the third-party libraries the Windows cross-build compiles itself, from
# Debian's archive with apt-get source, into a cache that later builds reuse (nothing else is
# downloaded). apt's own configuration stays untouched: a private source list with the same mirror
# and suites as the system's, plus deb-src, and private index and cache folders.
#   scripts/windows/fetch-sources.sh [CACHE]   (default: build/third_party-mingw)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/windows/third-party-versions.sh"
cache="$(realpath -m "${1:-$root/build/third_party-mingw}")"
sources="$cache/src"

missing=()
for pkg in "${!DEBIAN_SOURCE_VERSIONS[@]}"; do
  [[ -f "$sources/$pkg-${DEBIAN_SOURCE_VERSIONS[$pkg]}.dsc.ok" ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$sources"
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
LIST
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Dir::Cache::archives=$apt_dir/archives"
  -o "APT::Sandbox::User=root" -o "Acquire::IndexTargets::deb::Packages::DefaultEnabled=false"
  -q=2
)
echo "fetching Debian sources: ${missing[*]}"
apt-get "${apt_opts[@]}" update
for pkg in "${missing[@]}"; do
  version="${DEBIAN_SOURCE_VERSIONS[$pkg]}"
  # --download-only: the .dsc and tarballs, checked against the signed index; unpacked by the build.
  (cd "$sources" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$version")
  touch "$sources/$pkg-$version.dsc.ok"
done
