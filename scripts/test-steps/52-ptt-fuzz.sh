#!/usr/bin/env bash
# Fuzzes the shortcut grammar with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# for a bounded number of inputs: no crash, no sanitizer report, and every answer well-formed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/ptt-fuzz"
corpus="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$corpus" "$work"' EXIT

if ! { CC=clang CXX=clang++ cmake -S "$root/host/ptt_hook" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_FUZZ=ON \
  >/dev/null && nice cmake --build "$build" --target ptt_shortcut_fuzz; }; then
  echo "fuzz build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

# Seeds: the shapes of text the grammar cares about.
i=0
for seed in "R" "Control+Shift+R" "CommandOrControl+Space" "Alt+F4" "F05" "Digit5" "KeyR" " Esc " \
  "Control++R" "R+" "Numpad1" "Shift+Mouse5" "ControlRight" "Mouse1" $'\u00a0CapsLock\u3000'; do
  printf '%s' "$seed" >"$corpus/seed$((i++))"
done
fuzz_dir="$root/host/ptt_hook/fuzz"
check "parse_shortcut survives 2000000 fuzzed inputs" \
  bash -c "set -o pipefail; cd '$work' && '$build/ptt_shortcut_fuzz' -runs=2000000 -max_len=64 -seed=1 \
    -dict='$fuzz_dir/shortcut.dict' '$corpus' 2>&1 | tail -n 3"
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
