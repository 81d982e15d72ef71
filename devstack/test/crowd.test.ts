import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { RoomServiceClient } from 'livekit-server-sdk';
import { call } from './helpers/http.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const crowd = 100;

async function simIds(): Promise<string[]> {
  const state = await call('GET', '/control/state');
  return (state.body.players as { steam_id: string; kind: string }[])
    .filter((p) => p.kind === 'sim')
    .map((p) => p.steam_id);
}

async function addPlayers(count: number): Promise<string[]> {
  const added = await Promise.all(
    Array.from({ length: count }, () => call('POST', '/control/players', { json: {} })),
  );
  for (const a of added) assert.equal(a.status, 201);
  return added.map((a) => String(a.body.steam_id));
}

async function removePlayers(ids: string[]): Promise<void> {
  const removed = await Promise.all(ids.map((id) => call('DELETE', `/control/players/${id}`)));
  for (const r of removed) assert.equal(r.status, 204);
}

/** Waits until the room holds exactly `ids` (each publishing) among the simulated players. */
async function roomSettles(
  rooms: RoomServiceClient,
  room: string,
  ids: string[],
  all: Set<string>,
) {
  const wanted = new Set(ids);
  let missing: string[] = [];
  let extra: string[] = [];
  for (const until = Date.now() + 480_000; Date.now() < until; await sleep(1000)) {
    const inRoom = (await rooms.listParticipants(room)).filter((p) => all.has(p.identity));
    const publishing = new Set(inRoom.filter((p) => p.tracks.length > 0).map((p) => p.identity));
    missing = ids.filter((id) => !publishing.has(id));
    extra = inRoom.map((p) => p.identity).filter((id) => !wanted.has(id));
    if (missing.length === 0 && extra.length === 0) return;
  }
  assert.fail(`room did not settle: ${missing.length} missing, ${extra.length} still there`);
}

// A hundred players coming and going in bursts, some leaving while their bot is still joining:
// every one ends up in the room with its voice, and the bots' processes hold.
describe('a crowd of simulated players', () => {
  const added: string[] = [];
  after(async () => {
    const left = new Set(await simIds());
    await Promise.all(
      added.filter((id) => left.has(id)).map((id) => call('DELETE', `/control/players/${id}`)),
    );
  });

  it('gets all of its voices into the room and out again', async () => {
    const state = await call('GET', '/control/state');
    const room = String(state.body.room);
    const rooms = new RoomServiceClient(
      String(state.body.livekit_url).replace(/^ws/, 'http'),
      'devkey',
      'secret',
    );
    const before = await simIds();
    const everyone = new Set<string>(before);
    const track = (ids: string[]) => {
      for (const id of ids) {
        everyone.add(id);
        added.push(id);
      }
      return ids;
    };

    const first = track(await addPlayers(50));
    await sleep(1500);
    await removePlayers(first.slice(0, 20));
    track(await addPlayers(crowd - (await simIds()).length));
    const full = await simIds();
    assert.equal(full.length, crowd);
    await roomSettles(rooms, room, full, everyone);

    const going = added.filter((id) => full.includes(id));
    await removePlayers(going);
    await roomSettles(rooms, room, before, everyone);

    const status = await call('GET', '/control/state');
    assert.equal(status.status, 200, 'the stack still answers');
    const dataDir = process.env.BRAKMOOR_DATA_DIR;
    if (dataDir) {
      const log = fs.readFileSync(path.join(dataDir, 'logs', 'bots.log'), 'utf8');
      const ended = log.split('\n').filter((line) => /bot process \d+ ended/.test(line));
      assert.deepEqual(ended, [], 'no bot process ended');
    }
  });
});
