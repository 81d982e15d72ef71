// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { WorldPlayer } from '../services/world';
import { MIC_REST_AFTER_MS } from './micRest';
import { fakeSession, flush } from './test-support/fakeSession';

const at = (steam_id: string, xMetres: number): WorldPlayer => ({
  steam_id,
  position: { x: xMetres * 100, y: 0, z: 0 },
});

/** A session in a room with player "b"; "x" walks the world but is not in the voice room. */
async function connected(options: { talkMode?: 'ptt' | 'vad'; noiseSuppression?: boolean } = {}) {
  const t = fakeSession();
  t.room.join('b').publish();
  await t.session.connect('ws://lk', 'tok', 'me', options);
  const track = t.tracks[0]!;
  const capture = () => track.captured.readyState;
  const resting = () => t.session.state.getSnapshot().micResting;
  const restarts = () => track.processingCalls.filter((call) => call === 'restartTrack').length;
  /** Moves the clock to `ms` after connect, running the timers, and lets rest and wake finish. */
  const after = async (ms: number) => {
    t.tick(ms);
    await flush();
  };
  const frame = async (bMetres: number, xMetres = 500) => {
    t.session.updateWorld([at('me', 0), at('b', bMetres), at('x', xMetres)]);
    await flush();
  };
  return { ...t, track, capture, resting, restarts, after, frame };
}

describe('the microphone rests while nobody can hear it', () => {
  it('stops the capture once nobody of the room was within reach for a while', async () => {
    const t = await connected();
    await t.frame(300, 5);
    await t.after(MIC_REST_AFTER_MS - 500);
    expect([t.capture(), t.resting()]).toEqual(['live', false]);
    await t.after(MIC_REST_AFTER_MS);
    expect([t.capture(), t.resting()]).toEqual(['ended', true]);
    // the track stays published and muted: waking needs no new negotiation
    expect(t.track.isMuted).toBe(true);
    expect(t.room.localParticipant.unpublishTrack).not.toHaveBeenCalled();
  });

  it('captures again the moment a room player enters 125 m, before the 110 m of hearing', async () => {
    const t = await connected();
    await t.frame(300);
    await t.after(MIC_REST_AFTER_MS + 500);
    expect(t.resting()).toBe(true);
    await t.frame(120);
    expect([t.capture(), t.resting()]).toEqual(['live', false]);
    expect(t.restarts()).toBe(1);
    expect(t.session.state.getSnapshot().hearers).toBe(0);
  });

  it('does not flap at the edge: a player in and out of reach keeps the capture', async () => {
    const t = await connected();
    await t.frame(120);
    for (const [ms, metres] of [
      [4000, 130],
      [8000, 124],
      [12000, 130],
      [18000, 124],
    ] as const) {
      await t.after(ms);
      await t.frame(metres);
    }
    await t.after(18000 + MIC_REST_AFTER_MS - 500);
    expect(t.resting()).toBe(false);
    expect(t.restarts()).toBe(0);
  });

  it('takes the capture back before the gate opens when the key is pressed alone', async () => {
    const t = await connected();
    await t.frame(300);
    await t.after(MIC_REST_AFTER_MS + 500);
    await t.session.setPttHeld(true);
    expect(t.restarts()).toBe(1);
    expect(t.track.calls.at(-1)).toBe('unmute');
    expect(t.capture()).toBe('live');
    expect(t.session.state.getSnapshot().micOpen).toBe(true);
    // held on: no rest while talking, however long
    await t.after(4 * MIC_REST_AFTER_MS);
    expect(t.capture()).toBe('live');
    await t.session.setPttHeld(false);
    await t.after(5 * MIC_REST_AFTER_MS + 500);
    expect(t.resting()).toBe(true);
  });

  it.each([
    ['push-to-talk', { talkMode: 'ptt' as const }],
    ['voice activation with RNNoise', { talkMode: 'vad' as const, noiseSuppression: true }],
  ])('runs the meter for the open settings sheet, then rests again (%s)', async (_n, options) => {
    const t = await connected(options);
    await t.frame(300);
    await t.after(MIC_REST_AFTER_MS + 500);
    const meters = t.levelNodes.length;
    t.session.setLevelWatched(true);
    await flush();
    expect(t.capture()).toBe('live');
    expect(t.levelNodes.length).toBe(meters + 1);
    t.session.setLevelWatched(false);
    await t.after(2 * MIC_REST_AFTER_MS + 1000);
    expect([t.capture(), t.resting()]).toEqual(['ended', true]);
  });

  it('never rests while a room player stays in reach', async () => {
    const t = await connected();
    await t.frame(80);
    await t.after(6 * MIC_REST_AFTER_MS);
    expect([t.capture(), t.resting()]).toEqual(['live', false]);
  });
});
