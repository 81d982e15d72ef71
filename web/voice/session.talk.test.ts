// @vitest-environment jsdom
import { RoomEvent } from 'livekit-client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { levelFromTimeDomain } from '../services/level';
import { LEVEL_NO_INPUT } from '../services/levelWindow';
import { vadDecision } from './talkGate';
import { STATUS_LEVEL_RESUMED, STATUS_LEVEL_STALLED } from './vadLoop';
import { FakeRemoteTrack } from './test-support/fakeRoom';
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

/** A connected session whose level processor is played by the test. */
async function vadSession(mode: 'vad' | 'ptt' = 'vad', threshold = 0.06) {
  const t = fakeSession();
  await t.session.connect('ws://lk', 'tok', '1', { talkMode: mode, vadThreshold: threshold });
  const state = () => ({ talking: t.session.isTalking(), muted: t.tracks.at(-1)!.isMuted });
  return { ...t, track: t.tracks[0], state };
}

const OPEN = { talking: true, muted: false };
const CLOSED = { talking: false, muted: true };

describe('VoiceSession talk gating on level readings', () => {
  it('asks for at least 40 readings a second and measures the monitor stream, suppressed', async () => {
    const t = await vadSession();
    const node = t.levelNodes[0];
    expect(t.ctx.sampleRate / node!.framesPerPost).toBeGreaterThanOrEqual(40);
    const suppressor = t.suppressors[0]!.node;
    expect(t.ctx.sources.at(-1)!.outputs.has(suppressor)).toBe(true);
    expect(suppressor.outputs.has(node)).toBe(true);
    expect(node!.outputs.size).toBe(0);
  });

  it('opens on a loud reading, holds through 300 ms of quiet, closes after 350 ms', async () => {
    const t = await vadSession();
    t.level(0.5, 20);
    await flush();
    expect(t.state()).toEqual(OPEN);
    expect(t.session.getLocalLevel()).toBe(0.5);
    t.level(0.01, 300);
    await flush();
    expect(t.state()).toEqual(OPEN);
    t.level(0.01, 100);
    await flush();
    expect(t.state()).toEqual(CLOSED);
    expect(t.session.getLocalLevel()).toBe(0.01);
  });

  it('opens at a level exactly at the threshold', async () => {
    const reading = new Uint8Array(2048).fill(128);
    reading[0] = 192;
    const threshold = levelFromTimeDomain(reading);
    const t = await vadSession('vad', threshold);
    t.level(threshold, 20);
    await flush();
    expect(t.session.vadThreshold).toBe(threshold);
    expect(t.state()).toEqual(OPEN);
  });

  it('keeps the microphone open through quiet while the key is held, closes on the next reading after', async () => {
    const t = await vadSession();
    await t.session.setPttHeld(true);
    t.level(0, 1000);
    await flush();
    expect(t.state()).toEqual(OPEN);
    await t.session.setPttHeld(false);
    expect(t.session.isTalking()).toBe(true);
    t.level(0, 20);
    await flush();
    expect(t.state()).toEqual(CLOSED);
  });

  it('reports the level in push-to-talk mode but never opens on it', async () => {
    const t = await vadSession('ptt');
    t.session.setLevelWatched(true);
    await flush();
    t.level(1, 100);
    await flush();
    expect(t.session.getLocalLevel()).toBe(1);
    expect(t.state()).toEqual(CLOSED);
    await t.session.setPttHeld(true);
    expect(t.state()).toEqual(OPEN);
    await t.session.setPttHeld(false);
    expect(t.state()).toEqual(CLOSED);
  });

  it('switching to push-to-talk closes an open microphone at once and forgets the key', async () => {
    const t = await vadSession();
    await t.session.setPttHeld(true);
    t.session.setTalkMode('ptt');
    expect(t.session.isTalking()).toBe(false);
    expect(t.session.pttHeld).toBe(false);
    await flush();
    expect(t.track!.isMuted).toBe(true);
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
});

describe('VoiceSession voice activation fails closed', () => {
  /** An open microphone in voice activation, readings flowing until the page clock reads 100. */
  async function openSession() {
    const t = await vadSession();
    t.level(0.5, 100);
    await flush();
    expect(t.state()).toEqual(OPEN);
    return t;
  }

  it('closes when no reading came for more than 500 ms, and says so until readings return', async () => {
    const t = await openSession();
    const last = t.clock.now;
    t.tick(last + 500);
    await flush();
    expect(t.state()).toEqual(OPEN);
    t.tick(last + 501);
    await flush();
    expect(t.state()).toEqual(CLOSED);
    expect(t.session.isLevelStalled()).toBe(true);
    expect(t.session.getLocalLevel()).toBe(0);
    expect(t.statuses.at(-1)).toBe(STATUS_LEVEL_STALLED);
    t.tick(last + 2000);
    expect(t.statuses.filter((s) => s === STATUS_LEVEL_STALLED)).toHaveLength(1);

    t.level(0.5, 20);
    await flush();
    expect(t.session.isLevelStalled()).toBe(false);
    expect(t.statuses.at(-1)).toBe(STATUS_LEVEL_RESUMED);
    expect(t.state()).toEqual(OPEN);
  });

  it('pushes talking, level and the stall to its state as they change', async () => {
    const t = await openSession();
    const seen: boolean[] = [];
    t.session.state.subscribe(() => seen.push(t.session.state.getSnapshot().levelStalled));
    expect(t.session.state.getSnapshot()).toMatchObject({ talking: true, localLevel: 0.5 });
    t.tick(t.clock.now + 501);
    await flush();
    expect(t.session.state.getSnapshot()).toMatchObject({
      talking: false,
      localLevel: 0,
      levelStalled: true,
    });
    t.level(0.02, 20);
    await flush();
    expect(t.session.state.getSnapshot()).toMatchObject({ levelStalled: false, localLevel: 0.02 });
    expect(seen).toContain(true);
  });

  it.each([
    [
      'the monitor track ended',
      (t: Awaited<ReturnType<typeof openSession>>) =>
        t.monitorTrack.dispatchEvent(new Event('ended')),
    ],
    [
      'the audio context stopped',
      (t: Awaited<ReturnType<typeof openSession>>) => t.ctx.setState('suspended'),
    ],
  ])('closes at once, without waiting for a timer, when %s', async (_name, lose) => {
    const t = await openSession();
    lose(t);
    await flush();
    expect(t.state()).toEqual(CLOSED);
    expect(t.session.isLevelStalled()).toBe(true);
    expect(t.statuses.at(-1)).toBe(STATUS_LEVEL_STALLED);
  });

  it('after the monitor track ended, the silence its source still gives is no reading', async () => {
    const t = await openSession();
    t.monitorTrack.dispatchEvent(new Event('ended'));
    t.level(0.5, 1000);
    t.tick(t.clock.now);
    await flush();
    expect(t.state()).toEqual(CLOSED);
    expect(t.session.getLocalLevel()).toBe(0);
  });

  it('the processor’s messages without input close it once 500 ms have passed, timers or not', async () => {
    const t = await openSession();
    t.level(LEVEL_NO_INPUT, 400);
    await flush();
    expect(t.state()).toEqual(OPEN);
    t.level(LEVEL_NO_INPUT, 200);
    await flush();
    expect(t.state()).toEqual(CLOSED);
    expect(t.session.isLevelStalled()).toBe(true);
  });

  it('lets the key open a stalled microphone while held, and closes it on release', async () => {
    const t = await openSession();
    t.tick(t.clock.now + 600);
    await t.session.setPttHeld(true);
    t.tick(t.clock.now + 100);
    await flush();
    expect(t.state()).toEqual(OPEN);
    await t.session.setPttHeld(false);
    await flush();
    expect(t.state()).toEqual(CLOSED);
  });

  it('in push-to-talk mode a stall neither reports nor touches the track', async () => {
    const t = await vadSession('ptt');
    await t.session.setPttHeld(true);
    t.tick(1000);
    await flush();
    expect(t.state()).toEqual(OPEN);
    expect(t.session.isLevelStalled()).toBe(false);
    expect(t.statuses).not.toContain(STATUS_LEVEL_STALLED);
  });

  it('a new microphone gets a new processor; the old one is told to stop', async () => {
    const t = await openSession();
    await t.session.setMicrophone('usb');
    const [old, fresh] = t.levelNodes;
    expect(old!.port.sent).toEqual(['stop']);
    expect(old!.port.onmessage).toBeNull();
    expect(fresh!.port.onmessage).not.toBeNull();
    t.level(0, 400);
    await flush();
    expect(t.state()).toEqual(CLOSED);
  });
});

describe('the microphone meter runs only while something reads it', () => {
  type Setup = { talkMode: 'vad' | 'ptt'; watched?: boolean; voice?: boolean };
  /** A connected session as set up; `metering` tells whether a level processor is live. */
  async function session({ talkMode, watched = false, voice = false }: Setup) {
    const t = fakeSession();
    const publication = t.room.join('b').publish();
    t.session.setLevelWatched(watched);
    await t.session.connect('ws://lk', 'tok', 'me', { talkMode });
    t.session.updateWorld([
      { steam_id: 'me', position: { x: 0, y: 0, z: 0 } },
      { steam_id: 'b', position: { x: 2000, y: 0, z: 0 } },
    ]);
    const track = new FakeRemoteTrack();
    const participant = t.room.remoteParticipants.get('b');
    const receive = async (on: boolean) => {
      const event = on ? RoomEvent.TrackSubscribed : RoomEvent.TrackUnsubscribed;
      t.room.emit(event, track, publication, participant);
      await flush();
    };
    if (voice) await receive(true);
    await flush();
    const metering = () =>
      t.levelNodes.length > 0 && !t.levelNodes.at(-1)!.port.sent.includes('stop');
    /** Whether the session last told the shared context it needs nothing of it. */
    const resting = () => vi.mocked(t.deps.restAudio).mock.calls.at(-1)?.[1] ?? false;
    return { ...t, receive, metering, resting };
  }

  it.each<[string, Setup, boolean, boolean]>([
    ['push-to-talk with nothing reading the level: no meter', { talkMode: 'ptt' }, false, true],
    ['push-to-talk with the settings sheet open', { talkMode: 'ptt', watched: true }, true, false],
    // the voice meter on the audio thread tells who of them talks
    ['push-to-talk with a voice received', { talkMode: 'ptt', voice: true }, false, false],
    ['voice activation always', { talkMode: 'vad' }, true, false],
  ])('%s', async (_name, setup, running, resting) => {
    const t = await session(setup);
    expect(t.metering()).toBe(running);
    expect(vi.mocked(t.deps.monitorStream).mock.calls.length > 0).toBe(running);
    // nothing measured and nothing received: the audio thread may rest
    expect(t.resting()).toBe(resting);
  });

  it('lets the audio context rest only while nothing is measured, received or sent', async () => {
    const t = await session({ talkMode: 'ptt' });
    expect(t.resting()).toBe(true);
    await t.session.setTalking(true);
    expect(t.resting()).toBe(false);
    await t.session.setTalking(false);
    expect(t.resting()).toBe(true);
    await t.receive(true);
    expect(t.resting()).toBe(false);
    await t.receive(false);
    expect(t.resting()).toBe(true);
    t.session.setLevelWatched(true);
    await flush();
    expect(t.resting()).toBe(false);
    t.session.setLevelWatched(false);
    await flush();
    // each change is told once, and the context is needed again before it is given back
    expect(vi.mocked(t.deps.restAudio).mock.calls.map((call) => call[1])).toEqual([
      true,
      false,
      true,
      false,
      true,
      false,
      true,
    ]);
    await t.session.disconnect();
    expect(t.resting()).toBe(false);
    expect(t.ctx.closed).toBe(true);
  });

  it('starts and stops with what reads it, and leaves no level behind', async () => {
    const t = await session({ talkMode: 'ptt' });
    t.session.setLevelWatched(true);
    await flush();
    expect(t.metering()).toBe(true);
    t.level(0.4, 40);
    t.session.setLevelWatched(false);
    await flush();
    expect(t.metering()).toBe(false);
    expect(t.monitorTrack.stop).toHaveBeenCalled();
    expect(t.session.state.getSnapshot().localLevel).toBe(0);

    await t.receive(true);
    expect(t.metering()).toBe(false);
    await t.receive(false);

    t.session.setTalkMode('vad');
    await flush();
    expect(t.metering()).toBe(true);
    t.session.setTalkMode('ptt');
    await flush();
    expect(t.metering()).toBe(false);
    // no fail-closed watch without a meter: nothing is reported however long it stays off
    t.tick(10_000);
    expect(t.statuses).not.toContain(STATUS_LEVEL_STALLED);
  });

  it('voice activation fails closed once it has a meter again after push-to-talk', async () => {
    const t = await session({ talkMode: 'ptt' });
    t.tick(5000);
    t.session.setTalkMode('vad');
    await flush();
    // the watch starts with the meter: no stall is reported for the time it was off
    t.tick(5100);
    expect(t.statuses).not.toContain(STATUS_LEVEL_STALLED);
    t.level(0.5, 20);
    await flush();
    expect(t.session.isTalking()).toBe(true);
    t.tick(t.clock.now + 501);
    await flush();
    expect(t.session.isTalking()).toBe(false);
    expect(t.statuses.at(-1)).toBe(STATUS_LEVEL_STALLED);
  });
});
