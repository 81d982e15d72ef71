// Capacity of one livekit-server node for the game's pattern: N members of a crowd laid out like a
// server (crowd.ts), every K-th talking, each subscribed only to the talkers within 125 m. Starts
// the node itself, measures its CPU and memory with nobody in it (the anchor), then for each
// crowd size; prints per participant and per forwarded stream, and forwarded streams per core.
// A measurement, not a test. Run through scripts/measure/capacity (own network namespace).
import { fork, spawn, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { AccessToken } from 'livekit-server-sdk';
import { livekitConfig } from '../voice/livekitConfig.js';
import { forwardedStreams, heardBy, layCrowd } from './crowd.js';
import type { FromCapacityWorker, ToCapacityWorker, WorkerMember } from './capacityWorker.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const devstack = path.resolve(here, '../..');
const arg = (name: string, fallback: string) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? (process.argv[at + 1] ?? fallback) : fallback;
};
const sizes = arg('sizes', '20,40,80').split(',').map(Number);
const talkEvery = Number(arg('talk-every', '4'));
const perProcess = Number(arg('per-process', '20'));
const seconds = Number(arg('seconds', '20'));
const port = Number(arg('port', '7880'));
const url = `ws://127.0.0.1:${port}`;
const room = 'capacity';
const tick = 100; // clock ticks per second (USER_HZ)

function cpuTicks(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
  return Number(fields[11]) + Number(fields[12]);
}
function rssMiB(pid: number): number {
  const line = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(line?.[1] ?? 0) / 1024;
}
const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

/** CPU of `pids` over `seconds`, in % of one core each. */
async function cpuPercent(pids: number[]): Promise<number[]> {
  const before = pids.map(cpuTicks);
  await delay(seconds * 1000);
  return pids.map((pid, i) => ((cpuTicks(pid) - before[i]!) / tick / seconds) * 100);
}

function startNode(): ChildProcess {
  const config = livekitConfig(port, 'warn');
  const env = { ...process.env };
  delete env.LIVEKIT_PORT;
  const bin = process.env.LIVEKIT_SERVER_BIN ?? path.join(devstack, '.cache/bin/server');
  return spawn(
    bin,
    ['--dev', '--bind', '127.0.0.1', '--node-ip', '127.0.0.1', '--config-body', config],
    {
      env,
      stdio: 'ignore',
    },
  );
}

async function token(identity: string): Promise<string> {
  const grant = new AccessToken('devkey', 'secret', { identity, ttl: 3600 });
  grant.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true });
  return grant.toJwt();
}

async function crowdOf(size: number) {
  const crowd = layCrowd(size, talkEvery);
  const members: WorkerMember[] = [];
  for (const m of crowd) {
    members.push({
      identity: m.identity,
      token: await token(m.identity),
      talking: m.talking,
      hears: heardBy(m, crowd),
    });
  }
  return {
    members,
    talkers: crowd.filter((m) => m.talking).length,
    streams: forwardedStreams(crowd),
  };
}

async function measureSize(node: ChildProcess, size: number, idleCpu: number): Promise<void> {
  const { members, talkers, streams } = await crowdOf(size);
  const totals = new Map<number, FromCapacityWorker>();
  const workers: ChildProcess[] = [];
  for (let i = 0; i < members.length; i += perProcess) {
    const worker = fork(path.join(here, 'capacityWorker.ts'), [], {
      execArgv: ['--import', 'tsx'],
      env: { ...process.env, NODE_ENV: 'production' },
    });
    const id = workers.length;
    worker.on('message', (m: FromCapacityWorker) => totals.set(id, m));
    worker.send({ url, members: members.slice(i, i + perProcess) } satisfies ToCapacityWorker);
    workers.push(worker);
  }
  const sum = (key: keyof FromCapacityWorker) =>
    [...totals.values()].reduce((s, t) => s + t[key], 0);
  const deadline = Date.now() + 180_000;
  while (
    (sum('joined') + sum('failed') < size || sum('receiving') < streams) &&
    Date.now() < deadline
  ) {
    await delay(500);
  }
  await delay(3000);
  const [nodeCpu, ...botCpu] = await cpuPercent([node.pid!, ...workers.map((w) => w.pid!)]);
  const rss = rssMiB(node.pid!);
  const receiving = sum('receiving');
  const cost = nodeCpu! - idleCpu;
  console.log(
    `N=${size} (${sum('joined')} joined, ${sum('failed')} failed), ${talkers} talking, ` +
      `forwarded ${receiving}/${streams} streams: node CPU ${nodeCpu!.toFixed(1)} % of a core ` +
      `(× ${(nodeCpu! / Math.max(idleCpu, 0.1)).toFixed(1)} idle), RSS ${rss.toFixed(0)} MiB; ` +
      `per participant ${(cost / size).toFixed(2)} %, per stream ${(cost / Math.max(receiving, 1)).toFixed(2)} %; ` +
      `${((receiving / Math.max(cost, 0.1)) * 100).toFixed(0)} streams per core; ` +
      `crowd processes ${botCpu.reduce((s, c) => s + c, 0).toFixed(0)} %; load ${loadavg()}`,
  );
  for (const worker of workers) worker.disconnect();
  await Promise.all(workers.map((w) => new Promise((resolve) => w.once('exit', resolve))));
  await delay(5000);
}

async function main(): Promise<void> {
  const node = startNode();
  try {
    for (;;) {
      const up = await fetch(`http://127.0.0.1:${port}/`).then(
        () => true,
        () => false,
      );
      if (up) break;
      await delay(300);
    }
    await delay(2000);
    const [idleCpu] = await cpuPercent([node.pid!]);
    console.log(
      `idle node (anchor): CPU ${idleCpu!.toFixed(2)} % of a core, RSS ${rssMiB(node.pid!).toFixed(0)} MiB; load ${loadavg()}`,
    );
    for (const size of sizes) await measureSize(node, size, idleCpu!);
  } finally {
    node.kill('SIGKILL');
  }
}

await main();
process.exit(0);
