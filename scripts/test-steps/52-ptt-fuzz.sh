#!/usr/bin/env bash
# Fuzzes the shortcut grammar with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# for a fixed time (FUZZ_SECONDS, see test-lib.sh): no crash, no sanitizer report, and every answer
# well-formed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/fuzz"
corpus="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$corpus" "$work"' EXIT

build_or_fail "fuzz build" "$root/scripts/cmake-preset.sh" fuzz ptt_shortcut_fuzz

# Seeds: the shapes of text the grammar cares about.
i=0
for seed in "R" "Control+Shift+R" "CommandOrControl+Space" "Alt+F4" "F05" "Digit5" "KeyR" " Esc " \
  "Control++R" "R+" "Numpad1" "Shift+Mouse5" "ControlRight" "Mouse1" $'\u00a0CapsLock\u3000'; do
  printf '%s' "$seed" >"$corpus/seed$((i++))"
done
fuzz_dir="$root/host/ptt_hook/fuzz"
check "parse_shortcut survives ${FUZZ_SECONDS} s of fuzzed inputs" \
  bash -c "set -o pipefail; cd '$work' && '$build/ptt_hook/ptt_shortcut_fuzz' -max_total_time=$FUZZ_SECONDS -max_len=64 -seed=1 \
    -dict='$fuzz_dir/shortcut.dict' '$corpus' 2>&1 | tail -n 3"
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
