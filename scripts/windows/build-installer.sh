#!/usr/bin/env bash
# Builds the NSIS installer (installer/brakmoor.nsi, Debian's makensis) from a staged program
# folder, which must hold brakmoor-voice.exe and whatever it needs beside it.
#   scripts/windows/build-installer.sh STAGE_DIR OUT_FILE [VERSION]
# VERSION defaults to the project version in host/CMakeLists.txt, the one place it is kept.
# ICON_FILE names the program icon the host build rendered (build/<preset>/icons/brakmoor-voice.ico);
# unset, it is rendered here from the SVG (scripts/render-icons.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stage="$(realpath "$1")"
out="$(realpath -m "$2")"
version="${3:-$(sed -nE 's/^project\(brakmoor_voice VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$root/host/CMakeLists.txt")}"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "bad version: $version" >&2; exit 1; }
[[ -f "$stage/brakmoor-voice.exe" ]] || { echo "no brakmoor-voice.exe in $stage" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# NSIS treats "$" as the start of a variable.
nsis_text() { sed 's/\$/$$/g' <<<"$1"; }
win_rel() { tr '/' '\\' <<<"$1"; }

# The install and removal lists name every staged file, so removing the program never touches
# anything it did not install, whatever folder the user picked.
{
  while IFS= read -r -d '' dir; do
    rel="${dir#"$stage"}"
    echo "SetOutPath \"\$INSTDIR$(nsis_text "$(win_rel "$rel")")\""
    while IFS= read -r -d '' file; do
      echo "File \"$file\""  # a source path on this machine: taken literally
    done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
  done < <(find "$stage" -type d -print0 | sort -z)
} >"$work/files.nsh"
{
  while IFS= read -r -d '' file; do
    echo "Delete \"\$INSTDIR\\$(nsis_text "$(win_rel "${file#"$stage"/}")")\""
  done < <(find "$stage" -type f -print0 | sort -z)
  while IFS= read -r -d '' dir; do
    echo "RMDir \"\$INSTDIR\\$(nsis_text "$(win_rel "${dir#"$stage"/}")")\""
  done < <(find "$stage" -mindepth 1 -type d -print0 | sort -rz)
} >"$work/unfiles.nsh"

icon="${ICON_FILE:-}"
if [[ -z "$icon" ]]; then
  "$root/scripts/render-icons.sh" "$root/host/shell/icons/brakmoor-voice.svg" "$work/icons"
  icon="$work/icons/brakmoor-voice.ico"
fi
icon="$(realpath "$icon")"

size_kb="$(du -sk "$stage" | cut -f1)"
mkdir -p "$(dirname "$out")"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DSTAGE_DIR="$stage" -DFILES_NSH="$work/files.nsh" \
  -DUNFILES_NSH="$work/unfiles.nsh" -DESTIMATED_SIZE_KB="$size_kb" -DOUT_FILE="$out" \
  -DICON_FILE="$icon" \
  "$root/installer/brakmoor.nsi"
