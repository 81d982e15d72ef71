#!/usr/bin/env bash
# scripts/netns-run.sh CMD... — runs CMD in a private network namespace with loopback and a veth pair
# (10.231.0.1/10.231.0.2, default route) so servers' ports never collide with other work and
# WebRTC can gather a non-loopback candidate.
set -euo pipefail
exec unshare -n bash -c '
  ip link set lo up
  ip link add nsv0 type veth peer name nsv1
  ip addr add 10.231.0.1/24 dev nsv0
  ip addr add 10.231.0.2/24 dev nsv1
  ip link set nsv0 up; ip link set nsv1 up
  ip route add default via 10.231.0.2 dev nsv0
  exec "$@"' netns-run "$@"
