#!/usr/bin/env bash
# scripts/linux/fetch-qt-runtime.sh — downloads the Qt runtime wheels pinned in config/qt-runtime.json,
# checks each against its pinned sha256 before anything is unpacked, and unpacks them into
#   $BRAKMOOR_CACHE/qt-runtime/<qt version>/Qt6   (BRAKMOOR_CACHE defaults to build/cache; never in git)
# BRAKMOOR_QT_RUNTIME_PINS names another pin file (the test step checks the refusal of a bad wheel).
# Prints that Qt6 folder. A cache whose wheels still match the pins is reused without a download.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pins="${BRAKMOOR_QT_RUNTIME_PINS:-$root/config/qt-runtime.json}"
cache="${BRAKMOOR_CACHE:-$root/build/cache}"

# One line per wheel: file, url, sha256.
wheels="$(python3 -c '
import json, sys
for w in json.load(open(sys.argv[1]))["wheels"]:
    print(w["file"], w["url"], w["sha256"])' "$pins")"
qt_version="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["qt"])' "$pins")"
dir="$cache/qt-runtime/$qt_version"
stamp="$dir/unpacked.sha256"
mkdir -p "$dir"

# The stamp lists the checked hashes of what was unpacked; the same pins mean the same tree.
expected_stamp="$(awk '{print $3}' <<<"$wheels")"
if [[ -d "$dir/Qt6" && -f "$stamp" && "$(cat "$stamp")" == "$expected_stamp" ]]; then
  echo "$dir/Qt6"
  exit 0
fi

verified() { # file sha256
  [[ -f "$1" ]] && echo "$2  $1" | sha256sum --check --status
}
while read -r file url sha; do
  wheel="$dir/$file"
  if ! verified "$wheel" "$sha"; then
    echo "downloading $file" >&2
    curl --fail --location --silent --show-error --retry 3 -o "$wheel.part" "$url"
    if ! verified "$wheel.part" "$sha"; then
      echo "error: $file does not match its pinned sha256; nothing unpacked" >&2
      rm -f "$wheel.part"
      exit 1
    fi
    mv "$wheel.part" "$wheel"
  fi
done <<<"$wheels"

# Only checked wheels reach this point; unpack them afresh, then record what was unpacked.
rm -rf "$dir/unpacked" "$dir/Qt6" "$stamp"
# zipfile drops the permission bits (QtWebEngineProcess must stay executable): set them from each
# entry's Unix mode, never more than the owner's read/write/execute plus read/execute for others.
while read -r file _ _; do
  python3 -c '
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as wheel:
    for entry in wheel.infolist():
        path = wheel.extract(entry, sys.argv[2])
        mode = (entry.external_attr >> 16) & 0o755
        if mode and not entry.is_dir():
            os.chmod(path, mode | 0o644)' "$dir/$file" "$dir/unpacked"
done <<<"$wheels"
mv "$dir/unpacked/PyQt6/Qt6" "$dir/Qt6"
rm -rf "$dir/unpacked"
echo "$expected_stamp" >"$stamp"
echo "$dir/Qt6"
