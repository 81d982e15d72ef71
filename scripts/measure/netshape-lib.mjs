// Shapes one listener's media with scripts/netshape (delay, jitter, loss on NFQUEUE). Its UDP flows
// to and from the voice server's RTC port, found by the listener's own local ports, go through
// iptables rules in mangle OUTPUT (inside the namespace every packet leaves through lo exactly
// once) to one shaper per direction. The talker's flows use other ports and stay untouched.
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { root, sleep } from './startup-lib.mjs';

export const shaperBinary = path.join(root, 'build/netshape/netshape');
const queues = { down: 11, up: 12 };

function rules(direction, ports, serverPort) {
  return ports.map((port) => {
    const [from, to] = direction === 'down' ? [serverPort, port] : [port, serverPort];
    return ['-t', 'mangle', '-p', 'udp', '--sport', String(from), '--dport', String(to), '-j', 'NFQUEUE', '--queue-num', String(queues[direction]), '--queue-bypass'];
  });
}

async function startShaper(direction, args, seed) {
  const child = spawn(shaperBinary, ['--queue', String(queues[direction]), '--seed', String(seed), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  for (let i = 0; i < 100 && !out.includes('shaping'); i++) await sleep(50);
  if (!out.includes('shaping')) throw new Error(`netshape ${direction} did not start: ${err.trim()}`);
  return { child, output: () => out };
}

/**
 * Starts shaping the flows between the listener's UDP `ports` and the server's `serverPort`:
 * `shape.down` / `shape.up` are netshape's model options for each direction (null: untouched).
 * Resolves to a stop function, which resolves to each direction's realised tally line.
 */
export async function shapeListener(ports, serverPort, shape, seed = 1) {
  const running = [];
  for (const direction of ['down', 'up']) {
    if (!shape[direction] || ports.length === 0) continue;
    const shaper = await startShaper(direction, shape[direction], seed + (direction === 'up' ? 1000 : 0));
    const added = rules(direction, ports, serverPort);
    for (const rule of added) execFileSync('iptables', ['-A', 'OUTPUT', ...rule]);
    running.push({ direction, shaper, added });
  }
  return async () => {
    const tallies = {};
    for (const { direction, shaper, added } of running) {
      for (const rule of added) execFileSync('iptables', ['-D', 'OUTPUT', ...rule]);
      // 'close' comes after the last of its output, 'exit' may come before.
      const ended = new Promise((resolve) => shaper.child.once('close', resolve));
      shaper.child.kill('SIGTERM');
      await ended;
      const tally = /packets (\d+) lost \d+ \(([-\w.]+) %\) runs \d+ \(mean ([-\w.]+)\)/.exec(shaper.output());
      tallies[direction] = tally ? { packets: Number(tally[1]), lossPct: Number(tally[2]), meanRun: Number(tally[3]) } : null;
    }
    return tallies;
  };
}
