import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import { dispose } from '@livekit/rtc-node';
import { RoomServiceClient } from 'livekit-server-sdk';
import { rosterEntry, rosterIndex } from '../src/world/roster.js';
import { call, signIn } from './helpers/http.js';
import { listenTo } from './helpers/listener.js';

// Runs against a stack whose bots play steady tones (BRAKMOOR_BOT_AUDIO=tone): each bot's
// pitch is its own, so what arrives can be told apart and measured.
describe('bot voices in LiveKit', () => {
  after(() => dispose());

  it('a second participant with a client voice token hears each bot, in its own pitch', async () => {
    const { token } = await signIn('Listening Lone');
    const state = await call('GET', '/control/state');
    const sims = (state.body.players as { steam_id: string; name: string; kind: string }[])
      .filter((p) => p.kind === 'sim')
      .slice(0, 2);
    assert.equal(sims.length, 2);
    const pitches: number[] = [];
    for (const sim of sims) {
      const voice = await call('POST', '/voice/token', { token });
      assert.equal(voice.status, 200);
      const heard = await listenTo(
        String(voice.body.url),
        String(voice.body.token),
        sim.steam_id,
        2,
      );
      const expectedHz = rosterEntry(rosterIndex(sim.steam_id)!).toneHz;
      assert.equal(heard.name, sim.name, 'the bot joined under its persona name');
      assert.ok(heard.peakRms > 0.05, `${sim.name}: signal ${heard.peakRms}`);
      assert.ok(
        Math.abs(heard.dominantHz - expectedHz) < expectedHz * 0.05,
        `${sim.name}: ${heard.dominantHz} Hz, expected ${expectedHz}`,
      );
      pitches.push(heard.dominantHz);
    }
    assert.ok(Math.abs(pitches[0] - pitches[1]) > 20, 'two bots sound different');
  });

  it('gives players added through the control API a voice, and takes it away on removal', async () => {
    const { token } = await signIn('Listening Lone');
    const voice = await call('POST', '/voice/token', { token });
    const room = String(voice.body.room);
    const rooms = new RoomServiceClient(
      String(voice.body.url).replace(/^ws/, 'http'),
      'devkey',
      'secret',
    );
    const added = await call('POST', '/control/players', { json: { name: 'Newcomer Nils' } });
    const id = String(added.body.steam_id);
    try {
      const heard = await listenTo(String(voice.body.url), String(voice.body.token), id, 1);
      assert.equal(heard.name, 'Newcomer Nils');
      assert.ok(heard.peakRms > 0.05, `signal ${heard.peakRms}`);
    } finally {
      await call('DELETE', `/control/players/${id}`);
    }
    let present = true;
    for (let i = 0; i < 100 && present; i++) {
      present = (await rooms.listParticipants(room)).some((p) => p.identity === id);
      if (present) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.equal(present, false, 'the removed player left the room');
  });
});
