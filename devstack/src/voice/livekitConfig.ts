/**
 * The local stack's LiveKit settings, as up.sh writes them: signalling on `port`, ICE
 * over TCP and UDP on the next two (gathered on loopback alone), and its own TURN server (UDP,
 * loopback only) on the third.
 * That TURN server is what makes the join response name only the voice server itself: a LiveKit
 * without a TURN or STUN server of its own hands out public STUN servers (Google's and Twilio's),
 * and every client and bot would look them up. `ownIce: false` leaves LiveKit at those defaults,
 * as a carelessly configured production server would run. With `redisPort` it is one node of a
 * cluster sharing that Redis.
 */
export function livekitConfig(
  port: number,
  level: string,
  ownIce = true,
  redisPort?: number,
): string {
  const lines = [
    `port: ${port}`,
    'rtc:',
    `  tcp_port: ${port + 1}`,
    `  udp_port: ${port + 2}`,
    '  use_external_ip: false',
    // ICE over TCP answers a connection only on the address its candidate was gathered from:
    // loopback, the address announced, must be the one gathered (see devstack/up.sh).
    '  enable_loopback_candidate: true',
    '  ips:',
    '    includes: [127.0.0.1/32]',
  ];
  if (ownIce) {
    lines.push(
      'turn:',
      '  enabled: true',
      `  udp_port: ${port + 3}`,
      '  bind_addresses: [127.0.0.1]',
    );
  }
  if (redisPort !== undefined) {
    // A node of a cluster (devstack/up.sh --cluster): TURN relay ports of its own, Redis shared.
    if (ownIce) lines.push(`  relay_range_start: ${port + 4}`, `  relay_range_end: ${port + 6}`);
    lines.push('redis:', `  address: 127.0.0.1:${redisPort}`);
  }
  return [...lines, 'logging:', `  level: ${level}`].join('\n');
}
