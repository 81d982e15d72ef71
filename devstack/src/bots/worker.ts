// One bot process: holds the voices of a share of the simulated players, as the supervisor
// (main.ts) tells it over IPC. Joins a few at a time, retries a failed or dropped bot with back-off,
// and never lets one bot's trouble end the process.
import { dispose } from '@livekit/rtc-node';
import { loadConfig } from '../config.js';
import { mintRoomToken } from '../voice/routes.js';
import { rosterEntry, rosterIndex } from '../world/roster.js';
import { BotVisit } from './bot.js';
import { botClip, type BotAudioMode } from './clip.js';
import type { FromWorker, ToWorker } from './messages.js';

interface Slot {
  steamId: string;
  name: string;
  url: string;
  room: string;
  listeners: string[];
  silent: boolean;
  wanted: boolean;
  joining: boolean;
  visit?: BotVisit;
  retryTimer?: NodeJS.Timeout;
  failures: number;
}

const config = loadConfig();
const mode: BotAudioMode = process.env.BRAKMOOR_BOT_AUDIO === 'tone' ? 'tone' : 'speech';
const joinsAtOnce = Math.max(1, Number(process.env.BRAKMOOR_BOT_JOINS_AT_ONCE) || 2);
/**
 * A join (connect and publish) that has not finished by then counts as failed. On a starved
 * machine the RTC library sometimes never answers a join at all; without a deadline that join
 * would hold its place in the queue for good, and the bots behind it would never get in.
 */
const joinDeadlineMs = 60_000;
/** How long a bot that leaves may take before the same player may join again regardless. */
const leaveDeadlineMs = 15_000;
const slots = new Map<string, Slot>();
/** Bots still leaving the room; the same player joining again waits for that first. */
const leaving = new Map<string, Promise<void>>();
const queue: string[] = [];
let inFlight = 0;
let stopping = false;

const report = (message: FromWorker) => process.send?.(message);

function enqueue(slot: Slot): void {
  queue.push(slot.steamId);
  pump();
}

// Only a few joins run at once: tens of rooms connecting at the same time in one process time
// out, and each join waits mostly on the network, so a handful in flight keeps things moving.
function pump(): void {
  while (inFlight < joinsAtOnce && queue.length > 0 && !stopping) {
    const slot = slots.get(queue.shift()!);
    if (!slot || !slot.wanted || slot.visit || slot.retryTimer) continue;
    inFlight++;
    void visit(slot).finally(() => {
      inFlight--;
      pump();
    });
  }
}

/**
 * True when `work` finishes within `ms`, false when it is still going then; a failure within
 * `ms` is thrown. A failure after that is left to whoever else waits on `work`.
 */
async function finishesWithin(work: Promise<unknown>, ms: number): Promise<boolean> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<false>((resolve) => (timer = setTimeout(() => resolve(false), ms)));
  const finished = work.then(() => true as const);
  finished.catch(() => undefined);
  try {
    return await Promise.race([finished, late]);
  } finally {
    clearTimeout(timer);
  }
}

async function visit(slot: Slot): Promise<void> {
  await leaving.get(slot.steamId);
  const clip = slot.silent ? undefined : botClip(rosterEntry(rosterIndex(slot.steamId) ?? 0), mode);
  const visit = new BotVisit(clip);
  const began = performance.now();
  slot.visit = visit;
  slot.joining = true;
  const listeners = slot.listeners;
  const joining = (async () => {
    const token = await mintRoomToken({ ...config, room: slot.room }, slot.steamId, slot.name);
    await visit.start(slot.url, token, listeners, () => dropped(slot, visit));
  })();
  try {
    if (!(await finishesWithin(joining, joinDeadlineMs)))
      throw new Error(`no answer within ${joinDeadlineMs / 1000} s`);
    slot.joining = false;
    if (slot.listeners !== listeners) visit.allow(slot.listeners);
    slot.failures = 0;
    if (!slot.wanted) return leave(slot);
    report({ kind: 'joined', steamId: slot.steamId, ms: Math.round(performance.now() - began) });
  } catch (err) {
    slot.joining = false;
    slot.visit = undefined;
    // A join past its deadline may still get in later; it leaves as soon as it does (a retry
    // under the same identity replaces it in the room meanwhile). The queue waits for that
    // only as long as for any bot leaving.
    const over = joining.then(
      () => visit.stop(),
      () => visit.stop(),
    );
    await finishesWithin(over, leaveDeadlineMs);
    if (slot.wanted) failed(slot, (err as Error).message);
  }
}

function dropped(slot: Slot, visit: BotVisit): void {
  if (slot.visit !== visit) return;
  slot.visit = undefined;
  void retire(slot.steamId, visit);
  if (slot.wanted && !stopping) failed(slot, 'dropped by the room');
}

/**
 * The server no longer lists a bot we think is talking: the RTC library lost it on its own. The
 * old visit leaves (the next one waits for that, within the leave deadline) and a fresh one joins.
 */
function rejoin(slot: Slot): void {
  const visit = slot.visit;
  // Only a visit that has joined; one still joining or waiting to retry is on its way already.
  if (!visit || slot.joining) return;
  slot.visit = undefined;
  void retire(slot.steamId, visit);
  report({ kind: 'rejoining', steamId: slot.steamId, retryInS: retryLater(slot) });
}

function failed(slot: Slot, error: string): void {
  report({ kind: 'failed', steamId: slot.steamId, error, retryInS: retryLater(slot) });
}

/** 1, 2, 4 … 30 s between tries, for as long as the player exists; returns the wait in seconds. */
function retryLater(slot: Slot): number {
  const retryInS = Math.min(30, 2 ** slot.failures);
  slot.failures++;
  slot.retryTimer = setTimeout(() => {
    slot.retryTimer = undefined;
    enqueue(slot);
  }, retryInS * 1000);
  return retryInS;
}

/** Lets go of a visit; the same player's next visit waits for that, but never past the deadline. */
function retire(steamId: string, visit: BotVisit): Promise<void> {
  const done = finishesWithin(visit.stop(), leaveDeadlineMs).then(
    () => undefined,
    () => undefined,
  );
  leaving.set(steamId, done);
  void done.then(() => {
    if (leaving.get(steamId) === done) leaving.delete(steamId);
  });
  return done;
}

async function leave(slot: Slot): Promise<void> {
  slot.wanted = false;
  clearTimeout(slot.retryTimer);
  slot.retryTimer = undefined;
  if (slots.get(slot.steamId) === slot) slots.delete(slot.steamId);
  const visit = slot.visit;
  // A bot still joining leaves as soon as its join finishes (see visit()).
  if (!visit || slot.joining) return;
  slot.visit = undefined;
  await retire(slot.steamId, visit);
  report({ kind: 'left', steamId: slot.steamId });
}

function onMessage(message: ToWorker): void {
  if (stopping) return;
  const slot = slots.get(message.steamId);
  if (message.kind === 'join') {
    if (slot) return;
    const fresh: Slot = { ...message, wanted: true, joining: false, failures: 0 };
    slots.set(message.steamId, fresh);
    enqueue(fresh);
  } else if (message.kind === 'leave') {
    if (slot) void leave(slot);
  } else if (message.kind === 'rejoin') {
    if (slot?.wanted) rejoin(slot);
  } else if (slot) {
    slot.listeners = message.listeners;
    if (slot.visit && !slot.joining) slot.visit.allow(message.listeners);
  }
}

async function shutdown(): Promise<void> {
  if (stopping) return;
  stopping = true;
  const all = [...slots.values()];
  slots.clear();
  for (const slot of all) clearTimeout(slot.retryTimer);
  await Promise.all([...all.map((s) => s.visit?.stop()), ...leaving.values()]);
  await dispose();
  process.exit(0);
}

process.on('message', (message) => onMessage(message as ToWorker));
// The supervisor gone means nobody steers these bots any more.
process.on('disconnect', () => void shutdown());
process.once('SIGINT', () => void shutdown());
process.once('SIGTERM', () => void shutdown());
