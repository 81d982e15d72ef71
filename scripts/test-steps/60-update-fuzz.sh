#!/usr/bin/env bash
# Fuzzes the updater's readers of untrusted text with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, for a fixed time each (FUZZ_SECONDS, see test-lib.sh): the manifest reader (bytes an
# update endpoint sends), the minisign parser and verifier (the manifest's signature text), and the
# Linux release tarball's unpacker (which must never write outside its folder).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-lib.sh"
build="$root/build/fuzz"
seeds="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$seeds" "$work"' EXIT

build_or_fail "fuzz build" "$root/scripts/cmake-preset.sh" fuzz update_manifest_fuzz update_signature_fuzz \
  update_tarball_fuzz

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

# Small plain tarballs (the unpacker reads them as well as gzip ones): a release, and the entries it
# must refuse.
mkdir -p "$seeds/tarball"
python3 - "$seeds/tarball" <<'PY'
import io, sys, tarfile

def entry(t, name, kind=tarfile.REGTYPE, data=b"", link="", mode=0o644):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.mode, info.size = kind, link, mode, len(data)
    t.addfile(info, io.BytesIO(data))

v = "brakmoor-voice/versions/0.1.8/"
seeds = {
    "release": [(v, tarfile.DIRTYPE), (v + "bin/brakmoor-voice", tarfile.REGTYPE, b"#!/bin/sh\n", "", 0o755),
                (v + "lib/a.so.1", tarfile.SYMTYPE, b"", "a.so")],
    "links": [(v + "lib/up", tarfile.SYMTYPE, b"", ".."), (v + "lib/out", tarfile.SYMTYPE, b"", "up/../..")],
    "climb": [(v + "../../x", tarfile.REGTYPE, b"x")],
    "special": [(v + "p", tarfile.FIFOTYPE), (v + "h", tarfile.LNKTYPE, b"", v + "p")],
}
for name, entries in seeds.items():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for e in entries:
            entry(t, *e)
    # Without tar's padding to 10 KiB, so a seed fits the fuzzer's input length.
    body = out.getvalue().rstrip(b"\0")
    body += b"\0" * (-len(body) % 512) + b"\0" * 1024
    open(f"{sys.argv[1]}/{name}", "wb").write(body)
PY

fuzz() { # target corpus
  bash -c "set -o pipefail; cd '$work' && '$build/update/fuzz/$1' -max_total_time=$FUZZ_SECONDS -max_len=4096 -seed=1 '$2' 2>&1 | tail -n 3"
}
check "manifest reader survives ${FUZZ_SECONDS} s of fuzzed inputs" fuzz update_manifest_fuzz "$seeds/manifest"
check "signature parser survives ${FUZZ_SECONDS} s of fuzzed inputs" fuzz update_signature_fuzz "$seeds/signature"
check "tarball unpacker keeps inside its folder for ${FUZZ_SECONDS} s of fuzzed inputs" \
  fuzz update_tarball_fuzz "$seeds/tarball"
echo "$CHECK_PASS passed, $CHECK_FAIL failed"
