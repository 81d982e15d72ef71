#!/usr/bin/env bash
# The network shaper (scripts/netshape: delay, jitter and loss on NFQUEUE). Its model for fixed seeds
# against the configured loss, runs of losses and delay spread, without root. Then, as root in a
# network namespace of its own, numbered UDP datagrams on lo through an NFQUEUE rule: lost exactly
# where the model says, held at least as long as configured, reordered only by jitter, released at
# once on SIGTERM, and let through unshaped (--queue-bypass) once the shaper is gone.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [[ -z "${BRAKMOOR_STEP_NETNS:-}" && $(id -u) -eq 0 ]]; then
  BRAKMOOR_STEP_NETNS=1 exec unshare -n bash "${BASH_SOURCE[0]}" "$@"
fi
source "$root/scripts/test-lib.sh"
build_or_fail "building netshape" "$root/scripts/netshape/build.sh"
shaper="$root/build/netshape/netshape"
probe="$root/scripts/netshape/udp-probe.py"
work="$(mktemp -d /tmp/brakmoor-netshape.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# near VALUE EXPECTED TOLERANCE — |VALUE - EXPECTED| <= TOLERANCE.
near() { python3 -c 'import sys; v, e, t = map(float, sys.argv[1:]); sys.exit(abs(v - e) > t)' "$@"; }
# field TEXT NAME — the number after NAME in a line of netshape's output.
field() { grep -oE "$2 [0-9.]+( \(|$| )" <<<"$1" | head -n 1 | grep -oE '[0-9.]+' | head -n 1; }
mean_run() { grep -oE 'mean [0-9.]+\)' <<<"$1" | grep -oE '[0-9.]+'; }

# Realised loss and mean run of consecutive losses over 200 000 packets, seed 11, against what
# the settings ask for (the mean run of independent losses at rate p is 1 / (1 - p); with half the
# bad state's packets lost and 20 % leaving it per packet, a run goes on with 0.8 × 0.5).
while IFS='|' read -r name args loss run; do
  out="$("$shaper" --simulate 200000 --seed 11 $args)"
  got_loss="$(grep -oE '\(([0-9.]+) %\)' <<<"$out" | grep -oE '[0-9.]+')"
  check "model $name: loss $got_loss % ≈ $loss %" near "$got_loss" "$loss" "$(python3 -c "print(0.05 * $loss + 0.02)")"
  check "model $name: mean run $(mean_run "$out") ≈ $run" near "$(mean_run "$out")" "$run" "$(python3 -c "print(0.05 * $run)")"
done <<'CASES'
random 0.5 %|--loss 0.5|0.5|1.005
random 3 %|--loss 3|3|1.031
bursty 10 %, runs of 2.5|--bursty 10,2.5|10|2.5
bursty 3 %, runs of 1.5|--bursty 3,1.5|3|1.5
Gilbert 2 % in, 20 % out, half lost when bad|--gilbert 2,20,50|4.545|1.667
CASES

# Holding times: uniform ± 15 ms stays within its bounds, sd 15/√3; normal has the asked sd.
out="$("$shaper" --simulate 100000 --seed 3 --delay 40 --jitter 15)"
check "uniform jitter 40 ± 15 ms: within 25–55, mean 40, sd 8.66" python3 -c '
import sys; f = dict(zip(*[iter(sys.argv[1].split()[1:])] * 2)); m, s, lo, hi = (float(f[k]) for k in ("mean", "sd", "min", "max"))
sys.exit(not (lo >= 25 and hi <= 55 and abs(m - 40) < 0.2 and abs(s - 8.66) < 0.2))' "$(grep '^hold' <<<"$out" | sed 's/ ms//')"
out="$("$shaper" --simulate 100000 --seed 3 --delay 40 --jitter 15 --normal)"
check "normal jitter sd 15 ms: mean 40, sd 15" python3 -c '
import sys; f = dict(zip(*[iter(sys.argv[1].split()[1:])] * 2)); m, s = float(f["mean"]), float(f["sd"])
sys.exit(not (abs(m - 40) < 0.3 and abs(s - 15) < 0.3))' "$(grep '^hold' <<<"$out" | sed 's/ ms//')"
lost() { "$shaper" --simulate 5000 --bursty 10,2.5 --print-lost "$@" | grep '^lost'; }
lost_a="$(lost --seed 21)"
check "the same seed loses the same packets" test "$lost_a" == "$(lost --seed 21)"
check "another seed loses others" test "$lost_a" != "$(lost --seed 22)"
check "the jitter leaves the loss pattern as it was" test "$lost_a" == "$(lost --seed 21 --delay 40 --jitter 15 --normal)"
check "nonsense settings are refused" bash -c "! '$shaper' --simulate 10 --loss 120 && ! '$shaper' --queue 1 --simulate 10 && ! '$shaper' --bursty 10,0.5 --simulate 10" 2>/dev/null

if [[ -z "${BRAKMOOR_STEP_NETNS:-}" ]]; then
  echo "live checks through netfilter skipped: they need root"
  echo "$CHECK_PASS passed, $CHECK_FAIL failed"
  exit 0
fi

ip link set lo up
# shape QUEUE PORT ARGS... — datagrams to PORT go through queue QUEUE to a shaper started with ARGS.
shape() {
  local queue="$1" port="$2"
  shift 2
  iptables -t mangle -A OUTPUT -p udp --dport "$port" -j NFQUEUE --queue-num "$queue" --queue-bypass
  "$shaper" --queue "$queue" "$@" >"$work/shaper-$queue.out" 2>"$work/shaper-$queue.err" &
  shaper_pid=$!
  for _ in $(seq 100); do grep -q shaping "$work/shaper-$queue.out" 2>/dev/null && return 0; sleep 0.05; done
  cat "$work/shaper-$queue.err"
  return 1
}
unshape() { kill -TERM "$shaper_pid" 2>/dev/null; wait "$shaper_pid"; }
# about FILE EXPRESSION — a Python expression over the probe's result: sent, seqs (arrival order),
# delays (ms), lost (sorted numbers never received).
about() {
  python3 -c '
import json, sys
r = json.load(open(sys.argv[1])); sent = r["sent"]
seqs = [s for s, _ in r["received"]]; delays = sorted(d for _, d in r["received"])
lost = sorted(set(range(sent)) - set(seqs)); pct = lambda p: delays[min(len(delays) - 1, int(p / 100 * len(delays)))]
sys.exit(not eval(sys.argv[2]))' "$@"
}

# Delay 30 ± 5 ms, 5 % random and 10 % bursty loss: the very packets the model loses are lost.
args=(--seed 5 --delay 30 --jitter 5 --loss 5 --bursty 10,2.5)
if shape 7 41000 "${args[@]}"; then
  python3 "$probe" --port 41000 --count 600 --interval-ms 4 --linger-ms 300 >"$work/lossy.json"
  unshape
  expected="$("$shaper" --simulate 600 "${args[@]}" --print-lost | sed -n 's/^lost //p' | paste -sd, -)"
  check "lost exactly the $(tr , '\n' <<<"$expected" | grep -c .) packets the model loses" about "$work/lossy.json" "lost == [$expected]"
  check "no packet leaves before 30 − 5 ms" about "$work/lossy.json" "delays[0] >= 24.9"
  check "held about 30 ms (median below 60 ms)" about "$work/lossy.json" "25 <= pct(50) <= 60"
  check "jitter spreads the delays (5th to 95th percentile ≥ 6 ms)" about "$work/lossy.json" "pct(95) - pct(5) >= 6"
  check "jitter reorders some packets" about "$work/lossy.json" "seqs != sorted(seqs)"
  check "the shaper's count matches" grep -q "packets 600 lost $(tr , '\n' <<<"$expected" | grep -c .) " "$work/shaper-7.out"
else
  check "shaper starts on queue 7" false
fi

# A steady delay without jitter keeps the order.
if shape 8 41001 --delay 20; then
  python3 "$probe" --port 41001 --count 300 --interval-ms 1 --linger-ms 200 >"$work/steady.json"
  unshape
  check "steady 20 ms: all arrive, in order, none before 20 ms" about "$work/steady.json" \
    "len(seqs) == sent and seqs == sorted(seqs) and delays[0] >= 19.9"
else
  check "shaper starts on queue 8" false
fi

# SIGTERM while packets are held for 5 s: they are let go at once and the shaper ends cleanly.
if shape 9 41002 --delay 5000; then
  python3 "$probe" --port 41002 --count 30 --interval-ms 2 --linger-ms 3000 >"$work/held.json" &
  probe_pid=$!
  sleep 0.5
  unshape
  status=$?
  wait "$probe_pid"
  check "SIGTERM: the shaper exits 0" test "$status" -eq 0
  check "SIGTERM: all 30 held packets arrive long before their 5 s" about "$work/held.json" "len(seqs) == 30 and delays[-1] < 4000"
  check "SIGTERM: the shaper reports them" grep -q "packets 30 lost 0 " "$work/shaper-9.out"
  python3 "$probe" --port 41002 --count 20 --interval-ms 2 --linger-ms 300 >"$work/bypass.json"
  check "with no shaper on the queue, traffic passes unheld" about "$work/bypass.json" "len(seqs) == 20 and delays[-1] < 1000"
else
  check "shaper starts on queue 9" false
fi

echo "$CHECK_PASS passed, $CHECK_FAIL failed"
