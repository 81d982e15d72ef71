import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { RoomServiceClient } from 'livekit-server-sdk';
import { call } from './helpers/http.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const crowd = 100;
const speakers = 5;
// A hundred joins take well under a minute here; the bound leaves room for a loaded machine and
// the bots' back-off. It is a hang guard, not a speed check.
const settleMs = 600_000;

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

/** How many of `ids` are not as wanted: in the room with their track (`present`) or gone. */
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

function botProcessTrouble(): string[] {
  const dataDir = process.env.BRAKMOOR_DATA_DIR;
  if (!dataDir) return [];
  const log = fs.readFileSync(path.join(dataDir, 'logs', 'bots.log'), 'utf8');
  return log.split('\n').filter((line) => /bot process \d+ ended|invalid handle/.test(line));
}

// A hundred players join (over several bot processes, a few of them speaking), stay, leave, and
// come back: the server sees every one of them in the room and then none, and no bot process
// ends on the way.
describe('a crowd of simulated players', () => {
  let ids: string[] = [];
  after(async () => {
    const state = await call('GET', '/control/state');
    const left = new Set((state.body.players as { steam_id: string }[]).map((p) => p.steam_id));
    await removeAll(ids.filter((id) => left.has(id)));
  });

  it('joins, stays, leaves and rejoins, a hundred at once', { timeout: 4 * settleMs }, async () => {
    const state = await call('GET', '/control/state');
    const room = String(state.body.room);
    const rooms = new RoomServiceClient(
      String(state.body.livekit_url).replace(/^ws/, 'http'),
      'devkey',
      'secret',
    );
    for (const round of ['join', 'rejoin']) {
      ids = await addCrowd();
      const joinedMs = await settle(rooms, room, ids, true);
      await sleep(15_000);
      assert.equal(await unsettled(rooms, room, ids, true), 0, 'all stayed in the room');
      await removeAll(ids);
      const leftMs = await settle(rooms, room, ids, false);
      console.log(
        `${round}: ${crowd} in the room after ${joinedMs} ms, gone ${leftMs} ms after leaving`,
      );
      assert.deepEqual(botProcessTrouble(), [], 'no bot process ended');
    }
  });
});
