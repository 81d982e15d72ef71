#!/usr/bin/env bash
# The Windows update round trip under wine64: an older version (a stand-in program that writes
# down its version and arguments) installed by the NSIS installer, the mingw-built updater checking
# the local update server, downloading and verifying a minisign-signed installer of the newer
# version and handing over to it; the installer upgrading in place and starting the new version
# with the same arguments. Also: a tampered installer refused, the installer's switches read only
# before /ARGS, and the uninstaller keeping the user's data.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
source "$root/scripts/xvfb.sh"
source "$root/scripts/windows/wine-env.sh"
build="$root/build/windows-mingw"
work="$root/build/windows-update-run"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brakmoor Voice'

build_or_fail "cross-build" "$root/scripts/windows/build-libs.sh"
windows="$build/update/windows"

# Two releases of the stand-in, each packed by the real installer script.
rm -rf "$work"
mkdir -p "$work/release"
for version in 0.1.7 0.1.8; do
  mkdir -p "$work/stage-$version/resources"
  cp "$windows/stand-in-$version/brakmoor-voice.exe" "$work/stage-$version/"
  echo "Brakmoor Voice $version" >"$work/stage-$version/resources/release.txt"
  if ! "$root/scripts/windows/build-installer.sh" "$work/stage-$version" \
    "$work/brakmoor-voice_${version}_x64-setup.exe" "$version" >"$work.log" 2>&1; then
    cat "$work.log"
    echo "installer build failed"
    echo "0 passed, 1 failed"
    exit 1
  fi
done

# A signing key made for this run; the trusted comment names the version it signs.
new="$work/release/brakmoor-voice_0.1.8_x64-setup.exe"
cp "$work/brakmoor-voice_0.1.8_x64-setup.exe" "$new"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
minisign -S -s "$work/key.sec" -m "$new" -t "brakmoor-voice 0.1.8 version:0.1.8" >/dev/null
pubkey="$(base64 -w0 "$work/key.pub")"
signature="$(base64 -w0 "$new.minisig")"
# The same signature on bytes changed after signing.
tampered="$work/release/tampered-setup.exe"
cp "$new" "$tampered"
printf '\x5a' | dd of="$tampered" bs=1 seek=$(($(stat -c %s "$new") / 2)) conv=notrunc 2>/dev/null
manifest() { # FILE_NAME
  printf '{"version":"v0.1.8","notes":"Neu","pub_date":"2026-12-01T12:00:00Z","platforms":{"windows-x86_64-nsis":{"url":"%s/files/%s","signature":"%s"}}}' \
    "$server" "$1" "$signature"
}

start_xvfb || { echo "0 passed, 1 failed"; exit 1; }  # the passive installer shows its progress
start_wine_prefix "$work/wineprefix"
trap 'stop_wine_prefix; stop_xvfb' EXIT
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
program_dir="$user_dir/AppData/Local/Programs/Brakmoor Voice"
launches="$user_dir/AppData/Local/com.brakmoor.voice/stand-in-launches.txt"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brakmoor Voice.lnk"
temp_dir="$user_dir/AppData/Local/Temp"

coproc SERVER { exec node "$root/devstack/update-server/server.mjs" --dir "$work/release" --port 0 --exit-with-stdin 2>&1; }
read -r -t 20 first_line <&"${SERVER[0]}"
server="$(grep -oE 'http://[0-9.]+:[0-9]+' <<<"$first_line")"
[[ -n "$server" ]] || { echo "update server did not start: $first_line"; echo "0 passed, 1 failed"; exit 1; }
set_manifest() { curl -sf -X POST "$server/__control/routes" -d "{\"/updates/latest.json\":{\"json\":$(manifest "$1")}}"; }

registry_value() { "$WINE" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
launch_count() { grep -c '^end$' "$launches" 2>/dev/null || echo 0; }
# last_launch — the newest record: "version V" then "arg A" lines.
last_launch() { awk '/^version /{r=""} {r = r $0 "\n"} END {printf "%s", r}' "$launches" | grep -v '^end$'; }
wait_for_launch() { # COUNT
  for _ in $(seq 1 150); do
    (($(launch_count) >= $1)) && return 0
    sleep 0.2
  done
  return 1
}
expect_launch() { # VERSION ARGS...
  local expected
  expected="$(printf 'version %s\n' "$1"; shift; for a in "$@"; do printf 'arg %s\n' "$a"; done)"
  [[ "$(last_launch)" == "$expected" ]] || { echo "launch: $(last_launch)"; echo "expected: $expected"; return 1; }
}

installed_silently() {
  "$WINE" "$work/brakmoor-voice_0.1.7_x64-setup.exe" /S && "$WINESERVER" -w
  [[ -f "$program_dir/brakmoor-voice.exe" && -f "$program_dir/resources/release.txt" ]] || return 1
  [[ -f "$program_dir/uninstall.exe" && -f "$shortcut" ]] || return 1
  [[ "$(registry_value DisplayVersion)" == 0.1.7 && "$(registry_value Publisher)" == Brakmoor ]] || return 1
  ((  $(launch_count) == 0 )) || return 1  # no /R: nothing started
  "$WINE" "$program_dir/brakmoor-voice.exe" first && expect_launch 0.1.7 first
}
check "the installer installs 0.1.7 per user, silently, with its uninstall entry" installed_silently

program_args=(--profile "two words" 'say "hi"' /S /UPDATE)

tampered_refused() {
  local out before
  set_manifest tampered-setup.exe || return 1
  before="$(launch_count)"
  out="$("$WINE" "$windows/update_round_trip_driver.exe" "$server/updates/latest.json" "$pubkey" "${program_args[@]}" 2>&1)"
  local rc=$?
  "$WINESERVER" -w
  ((rc == 1)) || { echo "exit $rc: $out"; return 1; }
  grep -q '"ok":false' <<<"$out" && ! grep -q "exit clean-up ran" <<<"$out" || { echo "$out"; return 1; }
  grep -i 'signature' <<<"$out" | grep '"id":2' || { echo "$out"; return 1; }
  (($(launch_count) == before)) && [[ "$(registry_value DisplayVersion)" == 0.1.7 ]] || return 1
  ! compgen -G "$temp_dir/brakmoor-update-*" >/dev/null
}
check "a tampered installer is refused: nothing written, nothing started" tampered_refused

updated() {
  local out
  set_manifest brakmoor-voice_0.1.8_x64-setup.exe || return 1
  out="$("$WINE" "$windows/update_round_trip_driver.exe" "$server/updates/latest.json" "$pubkey" "${program_args[@]}" 2>&1)"
  local rc=$?
  ((rc == 0)) && grep -q "exit clean-up ran" <<<"$out" || { echo "exit $rc: $out"; return 1; }
  grep -q '"event":"Finished"' <<<"$out" || { echo "$out"; return 1; }
  wait_for_launch 2 || { echo "the new version was not started"; return 1; }
  "$WINESERVER" -w
  expect_launch 0.1.8 "${program_args[@]}" || return 1
  [[ "$(registry_value DisplayVersion)" == 0.1.8 ]] || return 1
  grep -q 0.1.8 "$program_dir/resources/release.txt"
}
check "the updater hands over and the installer upgrades in place, starting 0.1.8 with the same arguments" updated

# The installer read directly with switch lines an updater of another version might send.
installer_run() { # EXPECT_LAUNCH(0|1) SWITCHES...
  local expect="$1" before
  shift
  before="$(launch_count)"
  "$WINE" "$work/brakmoor-voice_0.1.8_x64-setup.exe" "$@" && "$WINESERVER" -w || return 1
  (($(launch_count) == before + expect)) || { echo "launches: $(launch_count), before: $before"; return 1; }
}
# switch_case SHORTCUT_BEFORE(keep|drop) SHORTCUT_AFTER(yes|no) LAUNCHES(0|1) [EXPECTED ARGS...] -- SWITCHES...
# wine quotes each switch as a Windows program would, so a program argument arrives quoted as the
# updater quotes it.
switch_case() {
  local before="$1" after="$2" launch="$3" expected=()
  shift 3
  while [[ "$1" != -- ]]; do expected+=("$1"); shift; done
  shift
  [[ "$before" == drop ]] && rm -f "$shortcut"
  installer_run "$launch" "$@" || return 1
  if ((launch)); then expect_launch 0.1.8 "${expected[@]}" || return 1; fi
  if [[ "$after" == yes && ! -f "$shortcut" ]]; then echo "no Start-menu entry"; return 1; fi
  if [[ "$after" == no && -f "$shortcut" ]]; then echo "the Start-menu entry came back"; return 1; fi
  return 0
}
check "/ARGS with quotes and spaces reaches the program intact" switch_case keep yes 1 \
  'C:\Program Files\x' 'a "b" c' '' -- /S /R /ARGS 'C:\Program Files\x' 'a "b" c' ''
check "/ARGS with nothing after it starts the program without arguments" switch_case keep yes 1 -- /S /R /ARGS
check "switches after /ARGS belong to the program (/UPDATE there is no update)" \
  switch_case drop yes 1 /UPDATE /ARGS 'x y' -- /S /R /ARGS /UPDATE /ARGS 'x y'
check "/UPDATE before /ARGS keeps a removed Start-menu entry removed" \
  switch_case drop no 1 -v -- /S /R /UPDATE /ARGS -v
check "without /R nothing is started" switch_case keep yes 0 -- /S /ARGS --never
check "a word that only starts like /ARGS is not /ARGS" switch_case keep yes 1 a -- /S /R /ARGSX /ARGS a

uninstalled_keeping_data() {
  "$WINE" "$program_dir/uninstall.exe" /S && "$WINESERVER" -w
  for _ in $(seq 1 50); do [[ -e "$program_dir" ]] || break; sleep 0.2; done
  [[ ! -e "$program_dir" && ! -e "$shortcut" ]] || { ls -la "$program_dir"; return 1; }
  [[ -z "$(registry_value DisplayVersion)" ]] || return 1
  [[ -s "$launches" ]]
}
check "the uninstaller removes the program and its entries but keeps the user's data" uninstalled_keeping_data

exec {SERVER[1]}>&-
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
