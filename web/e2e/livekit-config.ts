/**
 * The local stack's LiveKit settings, as devstack/up.sh writes them: signalling on `port`, ICE
 * over TCP and UDP on the next two (gathered on loopback alone), and its own TURN server (UDP,
 * loopback only) on the third.
 * That TURN server is what makes the join response name only the voice server itself: a LiveKit
 * without a TURN or STUN server of its own hands out public STUN servers (Google's and Twilio's),
 * and every client and bot would look them up. `ownIce: false` leaves LiveKit at those defaults,
 * as a carelessly configured production server would run.
 */
export function livekitConfig(port: number, level: string, ownIce = true): string {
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
  return [...lines, 'logging:', `  level: ${level}`].join('\n');
}
