import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { AccessToken, TrackSource } from 'livekit-server-sdk';

/**
 * The local stack's LiveKit server (the binary devstack builds), started on ports of its own so
 * a developer's running stack on 7880 is left alone.
 */
const devstack = path.resolve(import.meta.dirname, '../../devstack');
const binary = process.env.LIVEKIT_SERVER_BIN ?? path.join(devstack, '.cache/bin/server');
export const LIVEKIT_PORT = Number(process.env.VOICE_E2E_LIVEKIT_PORT ?? 7890);
export const LIVEKIT_URL = `ws://127.0.0.1:${LIVEKIT_PORT}`;
export const ROOM = 'brakmoor-e2e';

export async function startLivekit(): Promise<ChildProcess> {
  if (!existsSync(binary)) {
    spawnSync(path.join(devstack, 'ensure-deps.sh'), { stdio: 'inherit' });
  }
  const config = [
    `port: ${LIVEKIT_PORT}`,
    'rtc:',
    `  tcp_port: ${LIVEKIT_PORT + 1}`,
    `  udp_port: ${LIVEKIT_PORT + 2}`,
    '  use_external_ip: false',
    // ICE over TCP answers a connection only on the address its candidate was gathered from:
    // loopback, the address announced, must be the one gathered (see devstack/up.sh).
    '  enable_loopback_candidate: true',
    '  ips:',
    '    includes: [127.0.0.1/32]',
    'logging:',
    '  level: error',
  ].join('\n');
  const child = spawn(
    binary,
    ['--dev', '--bind', '127.0.0.1', '--node-ip', '127.0.0.1', '--config-body', config],
    { stdio: ['ignore', 'ignore', 'inherit'], detached: true },
  );
  // The step script stops the process group by this id should the test runner itself die.
  if (process.env.VOICE_E2E_PIDFILE && child.pid) {
    writeFileSync(process.env.VOICE_E2E_PIDFILE, String(child.pid));
  }
  await waitForHttp(`http://127.0.0.1:${LIVEKIT_PORT}/`, child);
  return child;
}

export async function stopLivekit(child: ChildProcess | undefined): Promise<void> {
  if (!child?.pid || child.exitCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  // LiveKit drains rooms on the first signal and stops at once on the second.
  process.kill(-child.pid, 'SIGTERM');
  const timer = setTimeout(
    () => child.exitCode === null && process.kill(-child.pid!, 'SIGKILL'),
    3000,
  );
  await gone;
  clearTimeout(timer);
}

/** A room token as the dev backend issues it: identity = Steam id, the microphone only. */
export function roomToken(identity: string, name = identity): Promise<string> {
  const token = new AccessToken('devkey', 'secret', { identity, name, ttl: '1h' });
  token.addGrant({
    roomJoin: true,
    room: ROOM,
    canPublish: true,
    canPublishSources: [TrackSource.MICROPHONE],
    canPublishData: false,
    canSubscribe: true,
    canUpdateOwnMetadata: false,
  });
  return token.toJwt();
}

/**
 * A token that may publish anything, as a careless backend would issue it: what the client does
 * with a flood of tracks must hold even when the voice server lets them through.
 */
export function permissiveToken(identity: string): Promise<string> {
  const token = new AccessToken('devkey', 'secret', { identity, ttl: '1h' });
  token.addGrant({ roomJoin: true, room: ROOM, canPublish: true, canSubscribe: true });
  return token.toJwt();
}

async function waitForHttp(url: string, child: ChildProcess, timeoutMs = 20000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`livekit-server exited with ${child.exitCode}`);
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`livekit-server did not answer at ${url}`);
}
