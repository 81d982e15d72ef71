#!/usr/bin/env bash
# Lint of the host's C++: clang-format over every source, clang-tidy (host/.clang-tidy) over every
# file the native "dev" build compiles, and the size limit of host files outside tests and
# generated code (300 lines; the 60-line limit of functions is clang-tidy's readability-function-size).
#   scripts/lint-host.sh format|tidy|size
# clang-tidy results are kept per file under build/clang-tidy/, keyed by the file, the host's
# headers and its .clang-tidy files, so an unchanged tree is checked again in seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/host"

sources() { find . \( -name '*.cpp' -o -name '*.h' \) -not -path './build*' -print0; }

format() { sources | xargs -0 clang-format --dry-run -Werror; }

size() {
  local file lines bad=0
  while IFS= read -r -d '' file; do
    case "$file" in */tests/* | */fuzz/* | */bench/*) continue ;; esac
    lines="$(wc -l <"$file")"
    if ((lines > 300)); then echo "$file: $lines lines (at most 300)"; bad=1; fi
  done < <(sources)
  return "$bad"
}

tidy() {
  local db="$root/build/host" cache="$root/build/clang-tidy" context
  [[ -f "$db/compile_commands.json" ]] || cmake --preset dev >/dev/null
  cmake --build "$db" --target brakmoor_generated_sources >/dev/null
  mkdir -p "$cache"
  context="$(find . \( -name .clang-tidy -o -name '*.h' \) -not -path './build*' -print0 | sort -z |
    xargs -0 cat | sha256sum | cut -c1-16)"
  python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(sys.argv[2] + "/"): print(path)' "$db/compile_commands.json" "$root/host" |
    sort -u >"$cache/files"
  local todo=() file key
  while read -r file; do
    key="$cache/$(printf '%s' "$file" | sha256sum | cut -c1-16)-$(sha256sum <"$file" | cut -c1-16)-$context"
    [[ -f "$key" ]] || todo+=("$file")
  done <"$cache/files"
  ((${#todo[@]} == 0)) && return 0
  printf '%s\0' "${todo[@]}" | xargs -0 -n 1 -P "${BRAKMOOR_BUILD_JOBS:-2}" bash -c '
    cache="$1"; context="$2"; db="$3"; file="$4"
    key="$cache/$(printf "%s" "$file" | sha256sum | cut -c1-16)-$(sha256sum <"$file" | cut -c1-16)-$context"
    if clang-tidy --quiet -p "$db" "$file" >"$key.log" 2>&1; then mv "$key.log" "$key"
    else cat "$key.log"; rm -f "$key.log"; exit 1; fi' _ "$cache" "$context" "$db"
}

"$1"
