import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { dispose } from '@livekit/rtc-node';
import { rosterEntry, rosterIndex } from '../src/world/roster.js';
import { call, signIn } from './helpers/http.js';
import {
  audioOf,
  countFrames,
  joinAsListener,
  leavesRoom,
  listenTo,
  record,
  trackOf,
  type FrameCount,
} from './helpers/listener.js';
import { enterWorld, positionOf, type Presence } from './helpers/presence.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface Sim {
  steam_id: string;
  name: string;
  kind: string;
}

/**
 * Waits (up to `ms`) for a stretch in which `cut` delivers no frame at all while `kept`, on
 * the same speaker, delivers audible ones: the server has stopped sending to `cut` only, and the
 * quiet is not just this process falling behind. Answers whether that happened.
 */
async function cutOffWhileOtherHears(cut: FrameCount, kept: FrameCount, ms = 30_000) {
  const quietMs = 3000;
  let since = Date.now();
  let frames = cut.frames;
  let heard = kept.audible;
  for (const until = Date.now() + ms; Date.now() < until;) {
    await sleep(250);
    const quiet = cut.frames === frames;
    if (quiet && Date.now() - since < quietMs) continue;
    if (quiet && kept.audible > heard) return true;
    // Frames still coming, or nothing arrived on either side: start a fresh stretch.
    since = Date.now();
    frames = cut.frames;
    heard = kept.audible;
  }
  return false;
}

async function sims(): Promise<Sim[]> {
  const state = await call('GET', '/control/state');
  return (state.body.players as Sim[]).filter((p) => p.kind === 'sim');
}

/** A signed-in player standing in the world, with a voice token of their own. */
async function listener(name: string) {
  const { token, user } = await signIn(name);
  const presence = await enterWorld(token, user.steam_id);
  const voice = await call('POST', '/voice/token', { token });
  assert.equal(voice.status, 200);
  return {
    presence,
    url: String(voice.body.url),
    voiceToken: String(voice.body.token),
    room: String(voice.body.room),
    /** Stands `metres` east of a player. */
    async standBy(steamId: string, metres: number) {
      const at = await positionOf(steamId);
      await presence.place({ x: at.x + metres * 100, z: at.z });
    },
  };
}

// Runs against a stack whose bots play steady tones (BRAKMOOR_BOT_AUDIO=tone): each bot's
// pitch is its own, so what arrives can be told apart and measured. The world stands still
// meanwhile, so a listener placed beside a bot stays there.
describe('bot voices in LiveKit', () => {
  const present: Presence[] = [];
  before(async () => {
    await call('POST', '/control/pause', { json: {} });
  });
  after(async () => {
    for (const p of present) p.leave();
    await call('POST', '/control/resume', { json: {} });
    await dispose();
  });

  it('a player standing beside each bot hears it, in its own pitch', async () => {
    const near = await listener('Listening Lone');
    present.push(near.presence);
    const two = (await sims()).slice(0, 2);
    assert.equal(two.length, 2);
    const pitches: number[] = [];
    for (const sim of two) {
      await near.standBy(sim.steam_id, 5);
      const heard = await listenTo(near.url, near.voiceToken, sim.steam_id, 2);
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

  it('the voice server lets only players within range receive a bot, and only while there', async () => {
    const far = await listener('Faraway Finn');
    const beside = await listener('Nearby Nora');
    present.push(far.presence, beside.presence);
    // A player who joins 2 km from the listener (who stands near the spawn point) never
    // allows them; a voice token alone must not be enough to hear it.
    const added = await call('POST', '/control/players', {
      json: { name: 'Distant Dora', position: { x: 200_000, z: 0 } },
    });
    const id = String(added.body.steam_id);
    const room = await joinAsListener(far.url, far.voiceToken);
    const besideRoom = await joinAsListener(beside.url, beside.voiceToken);
    const counts: FrameCount[] = [];
    try {
      const { publication } = await audioOf(room, id);
      publication.setSubscribed(true);
      await sleep(3000);
      assert.equal(publication.track, undefined, 'a listener 2 km away got the track');

      // Someone who stays beside the bot throughout, to tell "the server stopped sending to
      // this listener" from "nothing arrives at all".
      await beside.standBy(id, 20);
      const besideHears = (await audioOf(besideRoom, id)).publication;
      besideHears.setSubscribed(true);
      const besideTrack = await trackOf(besideRoom, besideHears);

      await far.standBy(id, 100);
      const track = await trackOf(room, publication);
      const heard = await record(track, 1);
      assert.ok(heard.peakRms > 0.05, `signal within 100 m: ${heard.peakRms}`);

      // Out of range again (2 km): the bot withdraws the permission and the server ends the
      // subscription. The SDK reports no unsubscription for that (the publication keeps its
      // track), but the track stops delivering frames, while the player beside the bot still
      // hears it; and asking again gets nothing.
      counts.push(countFrames(track), countFrames(besideTrack));
      await far.standBy(id, 2000);
      assert.ok(
        await cutOffWhileOtherHears(counts[0], counts[1]),
        `frames kept arriving after the listener walked off (${counts[0].frames} in all)`,
      );
      publication.setSubscribed(false);
      await sleep(1000);
      publication.setSubscribed(true);
      await sleep(3000);
      assert.equal(publication.track, undefined, 'a listener who walked off got the track again');
    } finally {
      for (const count of counts) count.stop();
      await room.disconnect();
      await besideRoom.disconnect();
      await call('DELETE', `/control/players/${id}`);
      await leavesRoom(far.url, far.room, id);
    }
  });

  it('gives players added through the control API a voice, and takes it away on removal', async () => {
    const near = await listener('Listening Lone');
    present.push(near.presence);
    const added = await call('POST', '/control/players', { json: { name: 'Newcomer Nils' } });
    const id = String(added.body.steam_id);
    try {
      await near.standBy(id, 10);
      const heard = await listenTo(near.url, near.voiceToken, id, 1);
      assert.equal(heard.name, 'Newcomer Nils');
      assert.ok(heard.peakRms > 0.05, `signal ${heard.peakRms}`);
    } finally {
      await call('DELETE', `/control/players/${id}`);
    }
    await leavesRoom(near.url, near.room, id);
  });
});
