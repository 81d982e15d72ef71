#!/usr/bin/env bash
# scripts/with-resolv-conf.sh FILE CMD... — runs CMD in a mount namespace of its own in which
# /etc/resolv.conf is FILE, so CMD and its children ask the name server FILE names and nobody
# else's look-ups go there. Needs root; the rest of the system keeps its own resolv.conf.
set -euo pipefail
exec unshare -m bash -c 'mount --bind "$0" /etc/resolv.conf && exec "$@"' "$@"
