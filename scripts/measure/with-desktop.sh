# Sourced by the call measurements: a private Xvfb display with openbox (so windows can be
# minimised), both stopped on exit; checks for the built host and Chromium.
source "$root/scripts/xvfb.sh"
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ${tool,,})" >&2; exit 1; }
done
# Chromium alone (--subjects without "host") needs no build of the host.
if [[ " $* " != *" --subjects "* || " $* " == *host* ]]; then
  [[ -x "$root/build/host/brakmoor-voice" ]] || { echo "build the host first: scripts/build.sh" >&2; exit 1; }
fi
[[ -x /usr/bin/chromium ]] || { echo "needs Debian's chromium" >&2; exit 1; }
start_xvfb
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; stop_xvfb' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
