#!/usr/bin/env bash
# Fuzzes the updater's readers of untrusted text with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, for a fixed time each (FUZZ_SECONDS, see test-lib.sh): the manifest reader (bytes an
# update endpoint sends) and the minisign parser and verifier (the manifest's signature text).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/fuzz"
seeds="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$seeds" "$work"' EXIT

build_or_fail "fuzz build" "$root/scripts/cmake-preset.sh" fuzz update_manifest_fuzz update_signature_fuzz

mkdir -p "$seeds/manifest" "$seeds/signature"
i=0
for seed in \
  '{"version":"v0.1.8","notes":"n","pub_date":"2024-05-01T12:00:00Z","platforms":{"windows-x86_64":{"url":"http://127.0.0.1:3000/a.exe","signature":"c2ln"}}}' \
  '{"name":"1.0.0-rc.1+build.5","url":"u","signature":"s"}' \
  '{"version":"1.2.3","pub_date":"2024-02-29T23:59:60.123+05:30","platforms":{}}' \
  '{"version":5}' '[]' '{"version":"01.2.3"}'; do
  printf '%s' "$seed" >"$seeds/manifest/seed$((i++))"
done
printf 'untrusted comment: signature from minisign secret key\nRWQf6LRCGA9i59SLOFxz6NxvASXDJeRtuZykwQepbDEGt87ig1BNpWaVWuNrm73YiIiJbq71Wi+dP9eKL8OC351vwIasSSbXxwA=\ntrusted comment: timestamp:1555779966\tfile:test\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n' \
  >"$seeds/signature/legacy"
printf 'untrusted comment: minisign public key E7620F1842B4E81F\nRWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\n' >"$seeds/signature/key"

fuzz() { # target corpus
  bash -c "set -o pipefail; cd '$work' && '$build/update/fuzz/$1' -max_total_time=$FUZZ_SECONDS -max_len=4096 -seed=1 '$2' 2>&1 | tail -n 3"
}
check "manifest reader survives ${FUZZ_SECONDS} s of fuzzed inputs" fuzz update_manifest_fuzz "$seeds/manifest"
check "signature parser survives ${FUZZ_SECONDS} s of fuzzed inputs" fuzz update_signature_fuzz "$seeds/signature"
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
