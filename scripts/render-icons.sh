#!/usr/bin/env bash
# scripts/render-icons.sh SVG OUT_DIR — the program icon at every size it is shown: PNGs
# (OUT_DIR/brakmoor-voice-<N>.png) and one Windows icon with all of them (brakmoor-voice.ico; the
# 256-pixel picture stored as PNG, as Windows expects). Run by the host build (host/cmake/icons.cmake).
set -euo pipefail
svg="$1"
out="$2"
sizes=(16 24 32 48 64 128 256)
mkdir -p "$out"
small=()
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$out/brakmoor-voice-$size.png" "$svg"
  ((size < 256)) && small+=("$out/brakmoor-voice-$size.png")
done
icotool --create --output "$out/brakmoor-voice.ico.part" "${small[@]}" --raw="$out/brakmoor-voice-256.png"
mv "$out/brakmoor-voice.ico.part" "$out/brakmoor-voice.ico"
