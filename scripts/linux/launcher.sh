#!/bin/sh
# Starts Brakmoor voice from a Linux release install (the folder the release tarball unpacks to):
#
#   brakmoor-voice/               this script's folder, the install root
#     brakmoor-voice              this script (menu entries point here)
#     current -> versions/0.1.7   the version to start
#     previous -> versions/0.1.6  the version before an update, while the update is on trial
#     pending-start               names the updated version until its page has loaded once
#     versions/<version>/         bin/brakmoor-voice and everything else of one version
#
# The program updates itself by unpacking a new version beside the running one, switching
# `current` and restarting through this script with BRAKMOOR_WAIT_PID set to its own process id:
# this script waits for that process to end (one program runs at a time). While `pending-start`
# names the version `current` points at, the program is watched: if it ends with a failure before
# its page has loaded (the program removes `pending-start` then), `current` goes back to
# `previous` and that version starts instead, once. Arguments are handed on unchanged.
set -u

root=$(dirname -- "$(readlink -f -- "$0")") || exit 1
program=bin/brakmoor-voice

# Settings that could point the program at another Qt, its plugins or engine files are dropped; all
# other settings are passed on unchanged. Only the X11 platform comes with the program (the
# push-to-talk key watch needs X11 too); under Wayland the window runs through XWayland.
unset LD_LIBRARY_PATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_CONF_PATH \
  QTWEBENGINE_PROCESS_PATH QTWEBENGINE_RESOURCES_PATH QTWEBENGINE_LOCALES_PATH
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM

# alive PID — true while that process runs (an ended one nobody has reaped yet does not count).
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ "$state" != Z ]
}

# wait_for_pid PID — until that process has ended, for at most about a minute.
wait_for_pid() {
  case $1 in '' | *[!0-9]*) return 0 ;; esac
  waited=0
  while alive "$1" && [ "$waited" -lt 300 ]; do
    sleep 0.2 2>/dev/null || sleep 1
    waited=$((waited + 1))
  done
}

# link_target NAME — where the link NAME of the root points ("versions/<version>"), or nothing.
link_target() {
  target=$(readlink -- "$root/$1" 2>/dev/null) || return 1
  case $target in
    versions/*/* | versions/ | versions/. | versions/..) return 1 ;;
    versions/*) printf '%s\n' "$target" ;;
    *) return 1 ;;
  esac
}

# point_current TARGET — `current` to TARGET in one rename (ln -sfn where mv cannot replace a link).
point_current() {
  rm -f -- "$root/current.new"
  ln -s -- "$1" "$root/current.new" || return 1
  mv -fT -- "$root/current.new" "$root/current" 2>/dev/null ||
    ln -sfn -- "$1" "$root/current"
}

if [ -n "${BRAKMOOR_WAIT_PID:-}" ]; then
  wait_for_pid "$BRAKMOOR_WAIT_PID"
  unset BRAKMOOR_WAIT_PID
fi

current=$(link_target current) || {
  echo "brakmoor-voice: $root/current does not name a version" >&2
  exit 1
}
pending=$(head -n 1 -- "$root/pending-start" 2>/dev/null) || pending=""
if [ -z "$pending" ] || [ "versions/$pending" != "$current" ]; then
  # No update on trial (a stale marker names another version): start the current version.
  [ -f "$root/pending-start" ] && [ -n "$pending" ] && rm -f -- "$root/pending-start"
  exec "$root/$current/$program" "$@"
fi

"$root/$current/$program" "$@"
status=$?
if [ "$status" -eq 0 ] || [ ! -f "$root/pending-start" ]; then
  exit "$status"
fi

previous=$(link_target previous) || {
  echo "brakmoor-voice: version $pending did not start (exit $status); no previous version" >&2
  exit "$status"
}
if [ ! -x "$root/$previous/$program" ] || ! point_current "$previous"; then
  echo "brakmoor-voice: version $pending did not start (exit $status); cannot go back" >&2
  exit "$status"
fi
rm -f -- "$root/pending-start" "$root/previous"
echo "brakmoor-voice: version $pending did not start (exit $status); back to ${previous#versions/}" >&2
exec "$root/$previous/$program" "$@"
