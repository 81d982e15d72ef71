import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, describe, it } from 'node:test';
import type { RoomServiceClient } from 'livekit-server-sdk';
import { call } from './helpers/http.js';
import { roomAdmin } from './helpers/roomAdmin.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const crowd = 100;
const speakers = 5;
// Hang guard, not a speed check: a hundred joins on a busy two-core machine, with the bots'
// back-off after failed joins, can take minutes.
const settleMs = 600_000;
const dataDir =
  process.env.BRAKMOOR_DATA_DIR ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '.data');
const botsLog = path.join(dataDir, 'logs', 'bots.log');
/** What the bots' log says when a bot process ends or the RTC library gives up on itself. */
const processTrouble = /bot process \d+ ended|invalid handle|panicked|Segmentation|Aborted/;

async function addCrowd(): Promise<string[]> {
  const added: string[] = [];
  for (let i = 0; i < crowd; i++) {
    // Far out in a ring, so that no listener of another test is near; most never say a word.
    const angle = (2 * Math.PI * i) / crowd;
    const position = { x: Math.cos(angle) * 300_000, z: Math.sin(angle) * 300_000 };
    const res = await call('POST', '/control/players', {
      json: { name: `Crowd ${i + 1}`, position, silent: i >= speakers },
    });
    assert.equal(res.status, 201);
    added.push(String(res.body.steam_id));
  }
  return added;
}

async function removeAll(ids: string[]): Promise<void> {
  for (const id of ids) {
    const res = await call('DELETE', `/control/players/${id}`);
    assert.ok(res.status === 204 || res.status === 404, `remove ${id}: ${res.status}`);
  }
}

/** How many of `ids` are not as wanted: in the room with their track (`present`), or gone. */
async function unsettled(rooms: RoomServiceClient, room: string, ids: string[], present: boolean) {
  const inRoom = new Set(
    (await rooms.listParticipants(room))
      .filter((p) => p.tracks.length > 0 || !present)
      .map((p) => p.identity),
  );
  return ids.filter((id) => inRoom.has(id) !== present).length;
}

/** Waits until every one of `ids` is in the room (`present`) or none is; the time it took. */
async function settle(rooms: RoomServiceClient, room: string, ids: string[], present: boolean) {
  const began = Date.now();
  let wrong = ids.length;
  while (Date.now() - began < settleMs) {
    wrong = await unsettled(rooms, room, ids, present);
    if (wrong === 0) return Date.now() - began;
    await sleep(1000);
  }
  assert.fail(`${wrong} of ${ids.length} still ${present ? 'missing from' : 'in'} the room`);
}

/** The bots' log from byte `from` on: its lines that tell of a process in trouble. */
function troubleSince(from: number): string[] {
  const log = fs.readFileSync(botsLog).subarray(from).toString('utf8');
  return log.split('\n').filter((line) => processTrouble.test(line));
}

// A hundred players join at once (spread over several bot processes, a few of them speaking),
// and leave again: the voice server sees every one of them in the room with its track, then
// none; no bot process ends on the way, and the stack keeps answering.
describe('a crowd of simulated players', () => {
  let ids: string[] = [];
  after(async () => {
    const state = await call('GET', '/control/state');
    const left = new Set((state.body.players as { steam_id: string }[]).map((p) => p.steam_id));
    await removeAll(ids.filter((id) => left.has(id)));
  });

  it('a hundred join and leave again', { timeout: 3 * settleMs }, async () => {
    assert.ok(fs.existsSync(botsLog), `no bots log at ${botsLog} (set BRAKMOOR_DATA_DIR)`);
    const logFrom = fs.statSync(botsLog).size;
    const state = await call('GET', '/control/state');
    const room = String(state.body.room);
    const rooms = roomAdmin(String(state.body.livekit_url));
    const regulars = (state.body.players as { steam_id: string; kind: string }[])
      .filter((p) => p.kind === 'sim')
      .map((p) => p.steam_id);

    ids = await addCrowd();
    const joinedMs = await settle(rooms, room, ids, true);
    await removeAll(ids);
    const leftMs = await settle(rooms, room, ids, false);
    console.log(
      `crowd of ${crowd}: all in the room after ${(joinedMs / 1000).toFixed(1)} s, ` +
        `all gone ${(leftMs / 1000).toFixed(1)} s after leaving`,
    );
    assert.deepEqual(troubleSince(logFrom), [], 'bot processes in trouble');

    // The stack still answers, and the players who were there before still have their voice.
    const later = await call('GET', '/control/state');
    assert.equal(later.status, 200);
    assert.equal(await unsettled(rooms, room, regulars, true), 0, 'regular bots still there');
  });
});
