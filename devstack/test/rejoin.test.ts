import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import { TrackType, type RoomServiceClient } from 'livekit-server-sdk';
import { call } from './helpers/http.js';
import { roomAdmin } from './helpers/roomAdmin.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
// Hang guard, not a speed check: a join on a busy machine, with back-off, can take a while.
const deadlineMs = 180_000;

/** The bot's participant id while the server lists it with an audio track; undefined otherwise. */
async function voicedAs(rooms: RoomServiceClient, room: string, id: string) {
  const participants = await rooms.listParticipants(room).catch(() => []);
  const p = participants.find((q) => q.identity === id);
  return p?.tracks.some((t) => t.type === TrackType.AUDIO) ? p.sid : undefined;
}

/** Waits until the bot is heard in the room as a participant other than `not`; its id. */
async function heardAgain(rooms: RoomServiceClient, room: string, id: string, not?: string) {
  for (const until = Date.now() + deadlineMs; Date.now() < until; await sleep(500)) {
    const sid = await voicedAs(rooms, room, id);
    if (sid !== undefined && sid !== not) return sid;
  }
  assert.fail(`${id} not heard in the room${not ? ' again' : ''}`);
}

// The voice server is the truth about who is heard: a bot it drops, however that happens, joins
// again by itself with its track.
describe('a bot dropped by the voice server', () => {
  let id: string | undefined;
  after(async () => {
    if (id) await call('DELETE', `/control/players/${id}`);
  });

  it('comes back with its voice', { timeout: 3 * deadlineMs }, async () => {
    const state = await call('GET', '/control/state');
    const room = String(state.body.room);
    const rooms = roomAdmin(String(state.body.livekit_url));
    // Far away from everyone, so no listener of another test is near.
    const added = await call('POST', '/control/players', {
      json: { name: 'Dropped Dora', position: { x: -400_000, z: -400_000 } },
    });
    assert.equal(added.status, 201);
    id = String(added.body.steam_id);

    const first = await heardAgain(rooms, room, id);
    await rooms.removeParticipant(room, id);
    await heardAgain(rooms, room, id, first);
  });
});
