// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { levelFromTimeDomain } from '../services/level';
import { vadDecision } from './talkGate';
import { fakeSession, flush } from './test-support/fakeSession';

afterEach(() => vi.restoreAllMocks());

describe('vadDecision', () => {
  it.each([
    ['a level equal to the threshold opens', 0.06, 1000, false, 0, 1000, 'open'],
    ['a loud sample while open only moves the hold', 0.5, 1000, true, 0, 1000, null],
    ['quiet 300 ms after the last loud sample stays open', 0.01, 1300, true, 1000, 1000, null],
    ['quiet exactly 350 ms after stays open', 0.01, 1350, true, 1000, 1000, null],
    ['the first quiet sample after 350 ms closes', 0.01, 1351, true, 1000, 1000, 'close'],
    ['quiet while closed does nothing', 0.01, 5000, false, 1000, 1000, null],
  ] as const)('%s', (_name, level, now, talking, lastAbove, nextLastAbove, action) => {
    expect(vadDecision(level, 0.06, now, { talking, lastAbove })).toEqual({
      lastAbove: nextLastAbove,
      action,
    });
  });
});

/** A connected session whose monitor reads a steady level chosen by the test. */
async function vadSession(mode: 'vad' | 'ptt' = 'vad', threshold = 0.06) {
  const t = fakeSession();
  await t.session.connect('ws://lk', 'tok', '1', { talkMode: mode, vadThreshold: threshold });
  const analyser = t.ctx.analysers[0];
  // A peak of p alone gives the level 0.65 p + 2.2 rms; one sample keeps rms tiny.
  const setLevel = (loud: boolean) => {
    analyser.fill = 128;
    analyser.samples = loud ? Array.from({ length: 2048 }, (_, i) => (i % 2 ? 255 : 1)) : [];
  };
  const track = t.tracks[0];
  return { ...t, setLevel, track };
}

describe('VoiceSession talk gating', () => {
  it('opens on a loud sample, holds through 300 ms of silence, closes after 350 ms', async () => {
    const t = await vadSession();
    t.setLevel(true);
    t.frame(1000);
    await flush();
    expect(t.session.isTalking()).toBe(true);
    expect(t.track.isMuted).toBe(false);
    expect(t.session.getLocalLevel()).toBe(1);

    t.setLevel(false);
    t.frame(1300);
    await flush();
    expect(t.session.isTalking()).toBe(true);
    t.frame(1351);
    await flush();
    expect(t.session.isTalking()).toBe(false);
    expect(t.track.isMuted).toBe(true);
    expect(t.session.getLocalLevel()).toBe(0);
  });

  it('opens at a level exactly at the threshold', async () => {
    const reading = new Uint8Array(2048).fill(128);
    reading[0] = 192;
    const t = await vadSession('vad', levelFromTimeDomain(reading));
    t.ctx.analysers[0].samples = [192];
    t.frame(10);
    await flush();
    expect(t.session.getLocalLevel()).toBe(t.session.vadThreshold);
    expect(t.session.isTalking()).toBe(true);
  });

  it('keeps the microphone open through silence while the key is held, closes on the next frame after', async () => {
    const t = await vadSession();
    t.setLevel(false);
    await t.session.setPttHeld(true);
    expect(t.track.isMuted).toBe(false);
    t.frame(2000);
    t.frame(3000);
    await flush();
    expect(t.session.isTalking()).toBe(true);
    await t.session.setPttHeld(false);
    expect(t.session.isTalking()).toBe(true);
    t.frame(3016);
    await flush();
    expect(t.session.isTalking()).toBe(false);
    expect(t.track.isMuted).toBe(true);
  });

  it('reports the level in push-to-talk mode but never opens on it', async () => {
    const t = await vadSession('ptt');
    t.setLevel(true);
    t.frame(10);
    await flush();
    expect(t.session.getLocalLevel()).toBe(1);
    expect(t.session.isTalking()).toBe(false);
    await t.session.setPttHeld(true);
    expect(t.track.isMuted).toBe(false);
    await t.session.setPttHeld(false);
    expect(t.track.isMuted).toBe(true);
  });

  it('switching to push-to-talk closes an open microphone at once and forgets the key', async () => {
    const t = await vadSession();
    await t.session.setPttHeld(true);
    t.session.setTalkMode('ptt');
    expect(t.session.isTalking()).toBe(false);
    expect(t.session.pttHeld).toBe(false);
    await flush();
    expect(t.track.isMuted).toBe(true);
    expect(t.statuses.at(-1)).toBe('Push-to-talk ON');
    t.session.setTalkMode('vad');
    expect(t.statuses.at(-1)).toBe('Voice activation ON');
  });

  it('setTalking before a track exists only records the intent', async () => {
    const t = fakeSession();
    await t.session.setTalking(true);
    expect(t.session.isTalking()).toBe(true);
    expect(t.ctx.resumes).toBe(0);
  });

  it.each([
    [0.005, 0.01],
    [2, 1],
    [0.2, 0.2],
  ])('setVadThreshold(%s) stores %s', (value, stored) => {
    const t = fakeSession();
    t.session.setVadThreshold(value);
    expect(t.session.vadThreshold).toBe(stored);
  });

  it('takes no samples without animation frames: the level and the track stay', async () => {
    const t = await vadSession();
    t.setLevel(true);
    t.frame(10);
    await flush();
    t.setLevel(false);
    await flush();
    expect(t.session.getLocalLevel()).toBe(1);
    expect(t.session.isTalking()).toBe(true);
  });
});
