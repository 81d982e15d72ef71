#!/usr/bin/env bash
# scripts/linux/build-bundle.sh — the Linux release: the host built with the "release" preset
# (against Debian's Qt 6.4 headers), run on the official Qt runtime pinned in config/qt-runtime.json,
# packed with only the Qt parts it loads into
#   build/dist/brakmoor-voice-<version>-linux-x86_64.tar.gz
# in the layout of a release install, which updates itself:
#   brakmoor-voice/brakmoor-voice   the launcher (scripts/linux/launcher.sh)
#   brakmoor-voice/current          -> versions/<version>
#   brakmoor-voice/versions/<version>/   everything else
# Prints the archive's path. The unpacked folder stays in build/bundle/ for a look inside.
# With --no-archive it stops there and prints the version's folder instead (tests that need the
# release's files but not the download).
# Every binary's RUNPATH points into its version's folder, so it loads its own Qt, never the system's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/scripts/linux"
version="$(sed -nE 's/^project\(brakmoor_voice VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$root/host/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "no project version in host/CMakeLists.txt" >&2; exit 1; }
name="brakmoor-voice-$version-linux-x86_64"
release="$root/build/release"
install_root="$root/build/bundle/brakmoor-voice"
stage="$install_root/versions/$version"
out="$root/build/dist/$name.tar.gz"

# Libraries of the host (and Qt's xcb plugin) that a desktop without development packages often
# lacks; everything else outside the folder is the desktop's own (listed in SYSTEM-LIBRARIES.txt).
system_libs_to_bundle=(
  libsodium.so.23 libzip.so.4 libcurl.so.4 libarchive.so.13
  libxcb-cursor.so.0 libxcb-icccm.so.4 libxcb-util.so.1 libxcb-image.so.0 libxcb-keysyms.so.1
  libxcb-render-util.so.0 libxkbcommon-x11.so.0
)
# The Qt plugins the window needs: X11, its GL integrations, and compose keys (dead keys).
qt_plugins=(
  platforms/libqxcb.so
  xcbglintegrations/libqxcb-glx-integration.so
  xcbglintegrations/libqxcb-egl-integration.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
)
# The engine's data: resources (without the DevTools front end) and the German and English locales.
qt_resources=(icudtl.dat v8_context_snapshot.bin qtwebengine_resources.pak
  qtwebengine_resources_100p.pak qtwebengine_resources_200p.pak)
qt_locales=(de.pak en-US.pak)

needed() { readelf -d "$1" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'; }
set_runpath() { patchelf --set-rpath "$2" "$1"; } # file runpath

# copy_closure FILE... — copies into lib/ every library FILE needs that the Qt runtime has, and
# the chosen system libraries, following their needs in turn.
copy_closure() {
  local queue=("$@") file lib
  while ((${#queue[@]})); do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r lib; do
      [[ -e "$stage/lib/$lib" ]] && continue
      if [[ -f "$qt/lib/$lib" ]]; then
        install -m 0644 "$qt/lib/$lib" "$stage/lib/$lib"
        queue+=("$stage/lib/$lib")
      elif printf '%s\n' "${system_libs_to_bundle[@]}" | grep -qxF "$lib"; then
        install -m 0644 "$(system_lib_path "$lib")" "$stage/lib/$lib"
        set_runpath "$stage/lib/$lib" '$ORIGIN'
        queue+=("$stage/lib/$lib")
      fi
    done < <(needed "$file")
  done
}

system_lib_path() { # soname
  local path
  path="$(ldconfig -p | awk -v lib="$1" '$1 == lib && /x86-64/ {print $NF; exit}')"
  [[ -n "$path" ]] || { echo "error: $1 is not installed (scripts/apt-packages.txt)" >&2; exit 1; }
  realpath "$path"
}

build_host() {
  "$root/scripts/web-build.sh"
  "$root/scripts/cmake-preset.sh" release brakmoor-voice brakmoor_icons
}

stage_program() {
  install -D -m 0755 "$release/brakmoor-voice" "$stage/bin/brakmoor-voice"
  set_runpath "$stage/bin/brakmoor-voice" '$ORIGIN/../lib'
  printf '[Paths]\nPrefix = ..\n' >"$stage/bin/qt.conf"
  install -D -m 0755 "$qt/libexec/QtWebEngineProcess" "$stage/libexec/QtWebEngineProcess"
  install -m 0644 "$qt/libexec/qt.conf" "$stage/libexec/qt.conf"
  local plugin
  for plugin in "${qt_plugins[@]}"; do
    install -D -m 0644 "$qt/plugins/$plugin" "$stage/plugins/$plugin"
  done
  mkdir -p "$stage/lib"
  copy_closure "$stage/bin/brakmoor-voice" "$stage/libexec/QtWebEngineProcess" \
    "${qt_plugins[@]/#/$stage/plugins/}"
  trim_icu_data
  local file
  for file in "${qt_resources[@]}"; do install -D -m 0644 "$qt/resources/$file" "$stage/resources/$file"; done
  for file in "${qt_locales[@]}"; do
    install -D -m 0644 "$qt/translations/qtwebengine_locales/$file" \
      "$stage/translations/qtwebengine_locales/$file"
  done
}

# Qt's ICU data without what Qt never asks ICU for (other locales, break iteration, …): a tenth of
# the download. trim-icu-data.py says what stays and refuses a Qt that uses more of ICU.
trim_icu_data() {
  local data
  data="$(basename "$(ls "$stage"/lib/libicudata.so.* | head -n 1)")"
  "$here/trim-icu-data.py" "$stage/lib/libQt6Core.so.6" "$qt/lib/$data" "$stage/lib/$data.trimmed" >&2
  mv "$stage/lib/$data.trimmed" "$stage/lib/$data"
}

stage_install_root() {
  install -m 0755 "$here/launcher.sh" "$install_root/brakmoor-voice"
  ln -s "versions/$version" "$install_root/current"
}

stage_desktop_files() {
  install -m 0755 "$here/bundle/install-desktop-entry" "$stage/install-desktop-entry"
  install -m 0644 "$here/bundle/brakmoor-voice.desktop" "$stage/brakmoor-voice.desktop"
  install -D -m 0644 "$root/host/shell/icons/brakmoor-voice.svg" \
    "$stage/icons/hicolor/scalable/apps/brakmoor-voice.svg"
  local png size
  for png in "$release"/icons/brakmoor-voice-*.png; do
    size="$(basename "$png" .png)"
    size="${size##*-}"
    install -D -m 0644 "$png" "$stage/icons/hicolor/${size}x${size}/apps/brakmoor-voice.png"
  done
}

main() {
  qt="$("$here/fetch-qt-runtime.sh")"
  build_host
  rm -rf "$install_root"
  mkdir -p "$stage"
  stage_install_root
  stage_program
  stage_desktop_files
  "$here/bundle-notices.sh" "$stage" "$qt" "$version"
  if [[ "${1:-}" == --no-archive ]]; then
    echo "$stage"
    return
  fi
  mkdir -p "$(dirname "$out")"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$(git -C "$root" log -1 --format=%ct)" \
    -C "$(dirname "$install_root")" -cf - "$(basename "$install_root")" | gzip -9n >"$out.part"
  mv "$out.part" "$out"
  echo "$out"
}

main "$@"
