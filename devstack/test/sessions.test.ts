import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import { dispose, Room, RoomEvent } from '@livekit/rtc-node';
import { roomAdmin } from './helpers/roomAdmin.js';
import { call, signIn, type Answer } from './helpers/http.js';

const settle = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A player in a call: signed in, with a room joined on a voice token from the backend. */
async function playerInCall(name: string) {
  const { token, user } = await signIn(name);
  const voice = await call('POST', '/voice/token', { token });
  assert.equal(voice.status, 200);
  const room = new Room();
  const disconnected = new Promise<void>((resolve) =>
    room.once(RoomEvent.Disconnected, () => resolve()),
  );
  await room.connect(String(voice.body.url), String(voice.body.token), {
    autoSubscribe: false,
    dynacast: false,
  });
  const rooms = roomAdmin(String(voice.body.url));
  const inRoom = async () =>
    (await rooms.listParticipants(String(voice.body.room))).some(
      (p) => p.identity === user.steam_id,
    );
  return { token, user, room, disconnected, inRoom };
}

type Player = Awaited<ReturnType<typeof playerInCall>>;

describe('ending a session', () => {
  after(() => dispose());

  it('logs out: the token is refused afterwards, and only a valid token may log out', async () => {
    const { token } = await signIn('Leaving Liv');
    const other = await signIn('Leaving Liv');
    assert.equal((await call('POST', '/auth/logout')).status, 401);
    assert.equal((await call('POST', '/auth/logout', { token: 'nope' })).status, 401);
    const out = await call('POST', '/auth/logout', { token });
    assert.equal(out.status, 204);
    const me = await call('GET', '/auth/me', { token });
    assert.equal(me.status, 401);
    assert.match(String(me.body.error), /invalid or revoked/);
    assert.equal((await call('POST', '/auth/logout', { token })).status, 401);
    assert.equal((await call('GET', '/auth/me', { token: other.token })).status, 200);
  });

  const endings: [string, (p: Player) => Promise<Answer>][] = [
    [
      'a revoke through the control API',
      (p) => call('POST', '/control/revoke', { json: { steam_id: p.user.steam_id } }),
    ],
    ['a logout', (p) => call('POST', '/auth/logout', { token: p.token })],
  ];
  for (const [how, end] of endings) {
    it(`takes the player out of the voice room on ${how}`, async () => {
      const player = await playerInCall(`Kicked ${how.split(' ').at(-1)}`);
      try {
        assert.equal(await player.inRoom(), true, 'joined');
        const res = await end(player);
        assert.ok(res.status === 200 || res.status === 204, `${how}: ${res.status}`);
        // The backend answers once LiveKit has let the participant go.
        assert.equal(await player.inRoom(), false, 'gone from the room');
        await Promise.race([player.disconnected, settle(10_000)]);
        assert.equal(player.room.isConnected, false, 'the client saw it leave');
      } finally {
        await player.room.disconnect();
      }
    });
  }
});
