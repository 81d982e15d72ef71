// Gives every simulated player of the dev backend a voice: each joins the voice room with its
// Steam id as identity and its name, and publishes its own sound. Follows the backend's player
// list ten times a second, so players added or removed through the control API come and go in
// the room too, and each voice may be received only by the players within hearing range.
//
// The bots live in a few child processes (worker.ts, BRAKMOOR_BOTS_PER_PROCESS each, 20 by
// default): the RTC library handles a few tens of rooms per process well, and a process that
// ends anyway is replaced while its bots rejoin. Every few seconds the voice server is asked who
// it hears, and a bot that should be talking but is not heard there joins again (roomWatch.ts).
import { fork, type ChildProcess } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { loadConfig } from '../config.js';
import { liveKitRoomRoster } from '../voice/roomAdmin.js';
import type { PlayerState } from '../world/world.js';
import { HearingRange } from './hearing.js';
import type { FromWorker, ToWorker } from './messages.js';
import { RoomWatch } from './roomWatch.js';

interface ControlState {
  room: string;
  livekit_url: string;
  players: PlayerState[];
}

interface Worker {
  id: number;
  child: ChildProcess;
  bots: Set<string>;
}

const config = loadConfig();
const backend = `http://${config.host}:${config.port}`;
const perProcess = Math.max(1, Number(process.env.BRAKMOOR_BOTS_PER_PROCESS) || 20);
const tickMs = 100;
const watchMs = 5000;
const workerFile = fileURLToPath(new URL('./worker.ts', import.meta.url));

const workers = new Set<Worker>();
const home = new Map<string, Worker>();
const names = new Map<string, string>();
const ranges = new Map<string, HearingRange>();
/** Bots whose current visit reported its join, and when. */
const talking = new Map<string, number>();
let nextWorkerId = 1;
let restarts = 0;
let spawnNotBefore = 0;
let stopping = false;

async function fetchState(): Promise<ControlState | undefined> {
  try {
    const res = await fetch(`${backend}/control/state`, { signal: AbortSignal.timeout(2000) });
    return res.ok ? ((await res.json()) as ControlState) : undefined;
  } catch {
    return undefined;
  }
}

function send(worker: Worker, message: ToWorker): void {
  if (worker.child.connected) worker.child.send(message);
}

function onReport(worker: Worker, message: FromWorker): void {
  const tag = `[bots ${worker.id}] ${message.steamId}`;
  // A report from a process the bot has already been taken from tells nothing about it any more.
  if (home.get(message.steamId) === worker) {
    if (message.kind === 'joined') talking.set(message.steamId, Date.now());
    else talking.delete(message.steamId);
  }
  if (message.kind === 'joined') console.log(`${tag} is talking (joined in ${message.ms} ms)`);
  else if (message.kind === 'left') console.log(`${tag} left`);
  else if (message.kind === 'rejoining')
    console.warn(`${tag} lost its voice in the room; rejoining in ${message.retryInS} s`);
  else
    console.warn(
      `${tag} could not stay in the room (${message.error}); again in ${message.retryInS} s`,
    );
}

function spawnWorker(): Worker | undefined {
  if (Date.now() < spawnNotBefore) return undefined;
  const child = fork(workerFile, [], { stdio: 'inherit' });
  const worker: Worker = { id: nextWorkerId++, child, bots: new Set() };
  workers.add(worker);
  child.on('message', (message) => onReport(worker, message as FromWorker));
  child.on('exit', (code, signal) => {
    workers.delete(worker);
    for (const id of worker.bots) {
      home.delete(id);
      names.delete(id);
      talking.delete(id);
    }
    if (stopping) return;
    // Its players are handed to another process on the next round; a process that keeps
    // ending is restarted ever more slowly (up to 30 s apart).
    restarts++;
    spawnNotBefore = Date.now() + Math.min(30_000, 1000 * 2 ** Math.min(restarts - 1, 5));
    console.error(
      `bot process ${worker.id} ended (${signal ?? `exit ${code}`}); ${worker.bots.size} bots rejoin`,
    );
  });
  return worker;
}

function workerWithRoom(): Worker | undefined {
  let best: Worker | undefined;
  for (const w of workers)
    if (w.bots.size < perProcess && (!best || w.bots.size < best.bots.size)) best = w;
  return best ?? spawnWorker();
}

function reconcile(state: ControlState): void {
  const sims = state.players.filter((p) => p.kind === 'sim');
  // A player removed and another added under the same id between two rounds is a new bot.
  const wanted = new Map(sims.map((p) => [p.steam_id, p.name]));
  for (const [id, worker] of home) {
    if (wanted.get(id) === names.get(id)) continue;
    send(worker, { kind: 'leave', steamId: id });
    worker.bots.delete(id);
    home.delete(id);
    names.delete(id);
    ranges.delete(id);
    talking.delete(id);
  }
  // Only signed-in people listen; the bots themselves never subscribe to anyone.
  const listeners = state.players.filter((p) => p.kind === 'human' && p.online);
  for (const sim of sims) {
    let range = ranges.get(sim.steam_id);
    if (!range) ranges.set(sim.steam_id, (range = new HearingRange()));
    const changed = range.update(sim, listeners);
    const worker = home.get(sim.steam_id);
    if (worker) {
      if (changed)
        send(worker, { kind: 'allow', steamId: sim.steam_id, listeners: range.listeners });
      continue;
    }
    const fresh = workerWithRoom();
    if (!fresh) continue;
    fresh.bots.add(sim.steam_id);
    home.set(sim.steam_id, fresh);
    names.set(sim.steam_id, sim.name);
    send(fresh, {
      kind: 'join',
      steamId: sim.steam_id,
      name: sim.name,
      url: state.livekit_url,
      room: state.room,
      listeners: range.listeners,
      silent: sim.silent === true,
    });
  }
}

async function loop(): Promise<void> {
  while (!stopping) {
    const started = Date.now();
    const state = await fetchState();
    if (state && !stopping) reconcile(state);
    await new Promise((resolve) =>
      setTimeout(resolve, Math.max(10, tickMs - (Date.now() - started))),
    );
  }
}

/** Asks the voice server who it hears, and has the bots it does not hear join again. */
async function watchRoom(): Promise<void> {
  const roster = liveKitRoomRoster(config);
  const watch = new RoomWatch();
  let unanswered = false;
  while (!stopping) {
    await new Promise((resolve) => setTimeout(resolve, watchMs));
    const now = Date.now();
    let listed;
    try {
      listed = await roster.participants();
      unanswered = false;
    } catch (err) {
      // A server that does not answer tells nothing about the bots; told once, not every round.
      if (!unanswered)
        console.warn(`voice server did not list the room: ${(err as Error).message}`);
      unanswered = true;
      continue;
    }
    for (const id of watch.check(now, talking, listed)) {
      const worker = home.get(id);
      talking.delete(id);
      if (worker && !stopping) send(worker, { kind: 'rejoin', steamId: id });
    }
  }
}

async function shutdown(): Promise<void> {
  if (stopping) return;
  stopping = true;
  const exits = [...workers].map(
    (w) =>
      new Promise((resolve) =>
        w.child.exitCode !== null ? resolve(null) : w.child.once('exit', resolve),
      ),
  );
  for (const w of workers) w.child.kill('SIGTERM');
  await Promise.race([Promise.all(exits), new Promise((resolve) => setTimeout(resolve, 8000))]);
  for (const w of workers) w.child.kill('SIGKILL');
  process.exit(0);
}

process.once('SIGINT', () => void shutdown());
process.once('SIGTERM', () => void shutdown());
console.log(
  `bots follow ${backend} (${process.env.BRAKMOOR_BOT_AUDIO === 'tone' ? 'tone' : 'speech'} mode, up to ${perProcess} per process)`,
);
void loop();
void watchRoom();
