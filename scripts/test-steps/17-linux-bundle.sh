#!/usr/bin/env bash
# The Linux release bundle: builds it (scripts/linux/build-bundle.sh; the Qt wheels and the release
# build are reused when unchanged), checks the fetch refuses a wheel that misses its pin, checks the
# unpacked folder's binaries resolve Qt only inside it, then runs it through its launcher on a
# virtual X display against LiveKit and the backend in a network namespace of its own
# (web/e2e/hostBundle.e2e.test.ts): its engine version, the first screen, sign-in, a bot heard, and
# every Qt library of the host and its engine processes mapped from the folder. About four minutes.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
work="$(mktemp -d /tmp/brakmoor-bundle-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT

if ! nice "$root/scripts/linux/build-bundle.sh" >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "bundle build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
archive="$(tail -n 1 "$work/build.log")"
echo "bundle: $archive, $(stat -c %s "$archive") bytes"
tar -C "$work" -xzf "$archive"
# The archive unpacks to a release install: the launcher and `current` in its root, the version's
# files (checked below as "the folder") under versions/<version>/.
install="$work/brakmoor-voice"
bundle="$(readlink -f "$install/current")"

elf_files() {
  find "$bundle/bin" "$bundle/lib" "$bundle/libexec" "$bundle/plugins" -type f -print0 |
    xargs -0 file --no-pad | awk -F': ' '/ELF/ {print $1}'
}

# A wheel whose bytes do not match its pin is never unpacked (and not kept); the same wheel with
# its true hash is, so the refusal is the hash check's doing.
fetch_with_pin() { # wheel sha256
  python3 -c '
import json, sys
json.dump({"qt": "0.0.0", "wheels": [{"name": "fake", "version": "0.0.0", "file": "fake.whl",
  "url": "file://" + sys.argv[1], "sha256": sys.argv[2]}]}, open(sys.argv[3], "w"))' \
    "$1" "$2" "$work/pins.json"
  BRAKMOOR_QT_RUNTIME_PINS="$work/pins.json" BRAKMOOR_CACHE="$work/cache" \
    "$root/scripts/linux/fetch-qt-runtime.sh" >/dev/null 2>"$work/fetch.err"
}
bad_wheel_refused() {
  mkdir -p "$work/wheel/PyQt6/Qt6/lib"
  echo "not Qt" >"$work/wheel/PyQt6/Qt6/lib/libQt6Core.so.6"
  (cd "$work/wheel" && python3 -m zipfile -c "$work/fake.whl" PyQt6)
  local true_hash
  true_hash="$(sha256sum "$work/fake.whl" | cut -d' ' -f1)"
  if fetch_with_pin "$work/fake.whl" "$(sha256sum <<<"other" | cut -d' ' -f1)"; then
    echo "a wheel that misses its pin was accepted"
    return 1
  fi
  grep -q 'does not match its pinned sha256' "$work/fetch.err" || { cat "$work/fetch.err"; return 1; }
  [[ ! -e "$work/cache/qt-runtime/0.0.0/Qt6" && ! -e "$work/cache/qt-runtime/0.0.0/fake.whl" ]] ||
    { echo "something of the refused wheel was kept"; return 1; }
  fetch_with_pin "$work/fake.whl" "$true_hash" &&
    [[ -f "$work/cache/qt-runtime/0.0.0/Qt6/lib/libQt6Core.so.6" ]]
}

# Every search path a binary carries (RUNPATH, or RPATH as Qt's ICU has) is one folder below
# $ORIGIN, never a build machine's folder.
runpaths_inside() {
  local file bad=0 entry
  while read -r file; do
    entry="$(readelf -d "$file" | grep -E '\((RUNPATH|RPATH)\)' || true)"
    if [[ -n "$entry" ]] && ! grep -qE '\[\$ORIGIN[^]:]*\]$' <<<"$entry"; then
      echo "${file#"$bundle/"}: $entry"
      bad=1
    fi
  done < <(elf_files)
  return "$bad"
}

# With no library path set, every library resolves, and Qt, its ICU and the bundled system libraries
# resolve inside the folder. (The desktop's own ICU may be there too, for its own libxml2.)
libraries_resolve_inside() {
  local out icu
  out="$(elf_files | env -u LD_LIBRARY_PATH xargs ldd 2>&1)"
  if grep -q 'not found' <<<"$out"; then grep 'not found' <<<"$out" | sort -u; return 1; fi
  icu="$(basename "$(ls "$bundle"/lib/libicuuc.so.* | head -n 1)")"
  icu="${icu#libicuuc.so.}"
  local outside
  outside="$(grep -E "^\s+lib(Qt6|icu(uc|i18n|data)\.so\.$icu|sodium|zip|curl|archive|xcb-cursor)" <<<"$out" |
    grep -v "=> $bundle/" | sort -u)"
  [[ -z "$outside" ]] || { echo "$outside"; return 1; }
}

desktop_entry_installs() {
  desktop-file-validate "$bundle/brakmoor-voice.desktop" || return 1
  XDG_DATA_HOME="$work/xdg" "$bundle/install-desktop-entry" >/dev/null || return 1
  local entry="$work/xdg/applications/brakmoor-voice.desktop"
  desktop-file-validate "$entry" || return 1
  grep -qxF "Exec=\"$install/brakmoor-voice\"" "$entry" || { grep Exec "$entry"; return 1; }
  [[ -f "$work/xdg/icons/hicolor/48x48/apps/brakmoor-voice.png" &&
    -f "$work/xdg/icons/hicolor/scalable/apps/brakmoor-voice.svg" ]]
}

# The bundle's ICU data is trimmed to what Qt asks ICU for (scripts/linux/trim-icu-data.py): ask it.
icu_answers_qt() {
  local version
  version="$(basename "$(ls "$bundle"/lib/libicuuc.so.* | head -n 1)")"
  gcc -Wall -Wextra -Werror -O1 -o "$work/icu-probe" "$root/scripts/linux/icu-probe.c" -ldl &&
    "$work/icu-probe" "$bundle/lib" "${version#libicuuc.so.}"
}

check "a wheel that misses its pinned sha256 is refused before unpacking" bad_wheel_refused
check "the trimmed ICU data answers what Qt asks ICU for" icu_answers_qt
check "every RUNPATH stays inside the folder" runpaths_inside
check "Qt, ICU and the bundled libraries resolve inside the folder" libraries_resolve_inside
check "the desktop entry is valid and installs for the user with the icons" desktop_entry_installs
check "the licence texts and the Qt source note are there" test -s "$bundle/LICENSES/LGPL-3.0.txt" \
  -a -s "$bundle/LICENSES/GPL-3.0.txt" -a -s "$bundle/LICENSES/QT.md"
check "the Qt source note names each Qt wheel with its sha256" \
  bash -c "[[ \$(grep -c '^  sha256 [0-9a-f]\{64\}\$' '$bundle/LICENSES/QT.md') -ge 2 ]]"

qt_version="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["qt"])' \
  "$root/config/qt-runtime.json")"
BRAKMOOR_HOST_BINARY="$install/brakmoor-voice" BRAKMOOR_BUNDLE_DIR="$bundle" \
  BRAKMOOR_BUNDLE_QT="$qt_version" \
  "$root/scripts/netns-run.sh" "$root/scripts/host-stack-e2e.sh" e2e/hostBundle.e2e.test.ts |
  tee "$work/e2e.log"
summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$work/e2e.log" | tail -n 1)"
with_checks "${summary:-0 passed, 1 failed}"
