#!/usr/bin/env bash
# Stages the Windows program folder that build-installer.sh packs: brakmoor-voice.exe and, beside
# it, the Qt libraries, plugins and QtWebEngine resources that windeployqt copies for it.
#   scripts/windows/stage-app.sh EXE STAGE_DIR
# Runs on Windows (Git Bash) with Qt's bin folder on PATH; WINDEPLOYQT names another deploy tool.
set -euo pipefail
exe="$1"
stage="$2"
rm -rf "$stage"
mkdir -p "$stage"
cp "$exe" "$stage/brakmoor-voice.exe"
"${WINDEPLOYQT:-windeployqt}" --release --no-translations --no-system-d3d-compiler \
  --no-opengl-sw --no-compiler-runtime "$stage/brakmoor-voice.exe"
