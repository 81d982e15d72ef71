import { execFileSync } from 'node:child_process';
import { livekitPort } from './stack-parts';

/**
 * Drops LiveKit's media traffic (ICE over UDP and its TCP fallback) in both directions while the
 * signalling connection stays up, as a firewall or a flaky router would. Needs root and nft; the
 * connection step runs inside a network namespace of its own, so nothing else is touched.
 */
const table = 'brakmoor_rtc_block';

export function blockRtc(): void {
  const tcp = livekitPort + 1;
  const udp = livekitPort + 2;
  unblockRtc();
  execFileSync('nft', ['-f', '-'], {
    input: [
      `table inet ${table} {`,
      '  chain out {',
      '    type filter hook output priority 0; policy accept;',
      `    udp dport ${udp} drop`,
      `    udp sport ${udp} drop`,
      `    tcp dport ${tcp} drop`,
      `    tcp sport ${tcp} drop`,
      '  }',
      '}',
    ].join('\n'),
  });
}

export function unblockRtc(): void {
  try {
    execFileSync('nft', ['delete', 'table', 'inet', table], { stdio: 'ignore' });
  } catch {
    // not there
  }
}
