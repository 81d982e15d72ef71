import { execFileSync } from 'node:child_process';
import { livekitPort } from './stack-parts';

/**
 * Drops LiveKit's media traffic (ICE over UDP, its TCP fallback, or both) in both directions
 * while the signalling connection stays up, as a firewall or a flaky router would. Needs root and
 * nft; the steps that use it run inside a network namespace of their own, so nothing else is
 * touched. `port` is the server's signal port; RTC over TCP uses the next, over UDP the one after.
 */
const table = 'brakmoor_rtc_block';

export type RtcProtocol = 'udp' | 'tcp';

export function blockRtc(
  protocols: readonly RtcProtocol[] = ['udp', 'tcp'],
  port: number = livekitPort,
): void {
  const ports: Record<RtcProtocol, number> = { tcp: port + 1, udp: port + 2 };
  unblockRtc();
  const rules = protocols.flatMap((p) => [
    `    ${p} dport ${ports[p]} drop`,
    `    ${p} sport ${ports[p]} drop`,
  ]);
  execFileSync('nft', ['-f', '-'], {
    input: [
      `table inet ${table} {`,
      '  chain out {',
      '    type filter hook output priority 0; policy accept;',
      ...rules,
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
