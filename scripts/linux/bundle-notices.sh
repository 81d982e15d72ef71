#!/usr/bin/env bash
# scripts/linux/bundle-notices.sh STAGE QT_DIR VERSION — the licence texts and notes of the Linux
# bundle: the LGPLv3 (and the GPLv3 it builds on) for Qt, where Qt's source is and how to swap the
# Qt libraries, the Debian copyright files of the other libraries in lib/, and the list of system
# libraries the bundle expects the desktop to have.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stage="$1"
qt="$2"
version="$3"
licences="$stage/LICENSES"
mkdir -p "$licences"
install -m 0644 /usr/share/common-licenses/LGPL-3 "$licences/LGPL-3.0.txt"
install -m 0644 /usr/share/common-licenses/GPL-3 "$licences/GPL-3.0.txt"

# The Debian package a library file belongs to (merged /usr: try both spellings).
package_of() {
  dpkg -S "$1" 2>/dev/null || dpkg -S "/usr$1" 2>/dev/null || dpkg -S "${1#/usr}" 2>/dev/null
}

write_qt_note() {
  local pins="$root/config/qt-runtime.json" qt_version
  qt_version="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["qt"])' "$pins")"
  cat <<EOF
# Qt in this folder

Brakmoor Voice $version uses the Qt libraries (Qt $qt_version, including Qt WebEngine and the
Chromium it contains) under the GNU Lesser General Public License version 3 (LGPL-3.0.txt, which
builds on GPL-3.0.txt). They are the official Qt build as published by Riverbank Computing on PyPI,
unmodified:

$(python3 -c '
import json, sys
for w in json.load(open(sys.argv[1]))["wheels"]:
    print("- {name} {version}: {file}\n  sha256 {sha256}".format(**w))' "$pins")

The Qt source code of this version: https://download.qt.io/official_releases/qt/${qt_version%.*}/$qt_version/submodules/
(qtbase-everywhere-src-$qt_version, qtdeclarative-…, qtwebengine-…, qtwebchannel-…,
qtpositioning-… as .tar.xz). The licences of Chromium's third-party parts are listed at
https://doc.qt.io/qt-6/qtwebengine-licensing.html.

## Using other Qt libraries

bin/brakmoor-voice uses only the public API of Qt 6.4 and later and finds its libraries through its
RUNPATH (\$ORIGIN/../lib). To run it on another build of Qt 6 (6.4 or newer, your own or modified),
replace the files libQt6*.so.6 in lib/ (and, for Qt WebEngine, libexec/QtWebEngineProcess,
resources/ and translations/qtwebengine_locales/; for the window, plugins/) with those of that
build, all from the same Qt version. The launcher brakmoor-voice sets no library path of its own.
EOF
}

copy_debian_copyrights() {
  local lib package
  for lib in "$stage"/lib/*; do
    [[ "$(basename "$lib")" == libQt6* || "$(basename "$lib")" == libicu* ]] && continue
    package="$(package_of "$(realpath "$(ldconfig -p | awk -v l="$(basename "$lib")" \
      '$1 == l && /x86-64/ {print $NF; exit}')")" | cut -d: -f1)"
    [[ -n "$package" ]] || { echo "error: no Debian package for $lib" >&2; exit 1; }
    install -D -m 0644 "/usr/share/doc/$package/copyright" "$licences/debian/$package.copyright"
  done
}

# Everything the folder's binaries load from outside it: the desktop must provide these.
write_system_libraries() {
  echo "# Libraries Brakmoor Voice loads from the system (Debian 12 package names); glibc 2.36 or newer."
  find "$stage/bin" "$stage/libexec" "$stage/lib" "$stage/plugins" -type f \
    \( -name '*.so*' -o -perm -u+x \) -print0 |
    xargs -0 ldd 2>/dev/null | awk '/=> \// {print $3}' | grep -v "^$stage/" | sort -u |
    while read -r path; do
      package="$(package_of "$(realpath "$path")" | cut -d: -f1)"
      echo "${package:-?} $(basename "$path")"
    done | sort -u
}

write_qt_note >"$licences/QT.md"
copy_debian_copyrights
write_system_libraries >"$stage/SYSTEM-LIBRARIES.txt"
