#!/usr/bin/env bash
# Times the updater's signature check of a 100 MB file against `minisign -V` on the same file, in
# the same run, for prehashed and legacy signatures; prints the best of five runs of each and the
# ratio (ours / minisign). A measurement, not a test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

nice "$root/scripts/cmake-preset.sh" release update_verify_tool >/dev/null
tool="$root/build/release/update/update_verify_tool"

head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/payload.bin"
minisign -G -W -f -p "$work/k.pub" -s "$work/k.key" </dev/null >/dev/null

best_of_five() { # command...
  local best="" t
  for _ in 1 2 3 4 5; do
    t="$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>&1; } 2>&1 )"
    if [[ -z "$best" ]] || awk "BEGIN{exit !($t < $best)}"; then best="$t"; fi
  done
  echo "$best"
}

for mode in prehashed legacy; do
  flag=""
  [[ "$mode" == legacy ]] && flag="-l"
  minisign -S $flag -s "$work/k.key" -m "$work/payload.bin" -x "$work/payload.sig" </dev/null >/dev/null
  "$tool" "$work/payload.bin" "$work/k.pub" "$work/payload.sig" >/dev/null
  ours="$(best_of_five "$tool" "$work/payload.bin" "$work/k.pub" "$work/payload.sig")"
  theirs="$(best_of_five minisign -V -p "$work/k.pub" -m "$work/payload.bin" -x "$work/payload.sig")"
  echo "$mode: ours ${ours}s, minisign -V ${theirs}s, ratio $(awk "BEGIN{printf \"%.2f\", $ours / $theirs}")"
done
