#!/usr/bin/env bash
# The one way the host is built: a configure preset of host/CMakePresets.json, then ninja.
#   scripts/cmake-preset.sh PRESET [TARGET...]   (BUILD_DIR overrides the preset's folder)
# Configures only when the folder is new or the presets changed; after that ninja re-runs CMake by
# itself when a CMakeLists.txt changes, and has nothing to do when nothing changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
presets="$root/host/CMakePresets.json"
preset="$1"
shift
dir="${BUILD_DIR:-$(python3 -c '
import json, sys
presets = {p["name"]: p for p in json.load(open(sys.argv[1]))["configurePresets"]}
print(presets[sys.argv[2]]["binaryDir"].replace("${sourceDir}", sys.argv[3]))' \
  "$presets" "$preset" "$root/host")}"
dir="$(realpath -m "$dir")"
if [[ ! -f "$dir/CMakeCache.txt" || ! -f "$dir/build.ninja" || "$presets" -nt "$dir/CMakeCache.txt" ]]; then
  (cd "$root/host" && cmake --preset "$preset" -B "$dir" >/dev/null)
  touch "$dir/CMakeCache.txt"
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "${BRAKMOOR_BUILD_JOBS:-2}" "${targets[@]}"
