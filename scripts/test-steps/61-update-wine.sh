#!/usr/bin/env bash
# The updater's hand-over to the Windows installer, cross-built with mingw-w64 and run under wine64:
# a probe starts a stand-in installer (and a stand-in msiexec.exe) through ShellExecuteW exactly as
# an installed update does, and the stand-in writes down the command line it was given.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/windows-mingw"
run="$root/build/update-wine/run"

export WINEPREFIX="$root/build/update-wine/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$WINEPREFIX"  # wine boots an empty folder but will not make its parents
unset DISPLAY  # the stand-ins need no window
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
cleanup() {
  "$wineserver" -k 2>/dev/null  # only the server of this prefix, and its programs
  "$wineserver" -w 2>/dev/null
}
trap cleanup EXIT

build_or_fail "cross-build" "$root/scripts/windows/build-libs.sh" update_handover_probe \
  update_stand_in_installer
probe="$build/update/windows/update_handover_probe.exe"
stand_in="$build/update/windows/update_stand_in_installer.exe"

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w

win_path() { printf 'Z:%s' "${1//\//\\}"; }

# wait_for FILE — the stand-in runs on after the probe has ended; give it time to write.
wait_for() {
  for _ in $(seq 1 100); do
    [[ -f "$1" ]] && return 0
    sleep 0.2
  done
  return 1
}

rm -rf "$run"
mkdir -p "$run/inst dir" "$run/fake root/System32" "$run/pkg dir"
cp "$stand_in" "$run/inst dir/setup.exe"
cp "$stand_in" "$run/fake root/System32/msiexec.exe"
program_args=(--profile "two words" 'say "hi"')

# An NSIS-style installer gets the passive switches, /UPDATE and /ARGS with the program's arguments.
nsis_hand_over() {
  local out record="$run/inst dir/setup.exe.args.txt"
  out="$("$wine" "$probe" exe "$(win_path "$run/inst dir/setup.exe")" "${program_args[@]}" 2>&1)" || return 1
  grep -q "exit clean-up ran" <<<"$out" || return 1
  wait_for "$record" || return 1
  diff <(tail -n +2 "$record" | tr -d '\r') <(printf '%s\n' /P /R /UPDATE /ARGS "${program_args[@]}")
}
check "NSIS installer started with /P /R /UPDATE /ARGS and the program's arguments" nsis_hand_over

# An .msi goes to SYSTEMROOT\System32\msiexec.exe with LAUNCHAPPARGS quoted for Windows Installer
# (wine fixes SYSTEMROOT, so the probe is told which folder stands in for it).
msi_hand_over() {
  local record="$run/fake root/System32/msiexec.exe.args.txt" package expected
  package="$(win_path "$run/pkg dir/app.msi")"
  "$wine" "$probe" msi "$package" --system-root "$(win_path "$run/fake root")" "${program_args[@]}" \
    >/dev/null 2>&1 || return 1
  wait_for "$record" || return 1
  expected="/i \"$package\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--profile \"\"two words\"\" \"\"say \\\"\"hi\\\"\"\"\"\""
  local line
  line="$(head -n 1 "$record" | tr -d '\r')"
  [[ "$line" == *" $expected" ]] || { echo "got: $line"; echo "expected: ... $expected"; return 1; }
}
check "msi handed to SYSTEMROOT\\System32\\msiexec.exe with the passive switches" msi_hand_over

# A missing installer is reported, not silently ignored.
missing_installer() {
  local out
  out="$("$wine" "$probe" exe "$(win_path "$run/nowhere/setup.exe")" 2>&1)" && return 1
  grep -q "failed to start the installer (ShellExecuteW error" <<<"$out"
}
check "a missing installer fails with the ShellExecuteW error" missing_installer

echo "$CHECK_PASS passed, $CHECK_FAIL failed"
