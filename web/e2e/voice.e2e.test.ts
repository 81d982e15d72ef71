import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { VoiceLab, at, frameAll, remoteState, until } from './voice-lab';
import { LIVEKIT_URL, roomToken } from './voice-stack';
import { serveWorldStream } from './world-stream-server';
import { loudThenQuietWav } from './voice-wav';

const lab = new VoiceLab();
beforeAll(() => lab.start(loudThenQuietWav()));
afterEach(() => lab.closePages());
afterAll(() => lab.stop());
const joined = lab.joined.bind(lab);

const ids = {
  a: '76561190000000001',
  b: '76561190000000002',
  ptt: '76561190000000003',
  peer: '76561190000000004',
  vad: '76561190000000005',
  listener: '76561190000000006',
  bot: '76561190000000007',
  sink: '76561190000000008',
  switcher: '76561190000000009',
  watcher: '76561190000000010',
  speaker: '76561190000000011',
  eavesdropper: '76561190000000012',
  reader: '76561190000000013',
  near: '76561190000000014',
};

/** The remote levels of one identity read on every animation frame for `ms` (at least one loop of the input file). */
function levelsOver(page: Page, identity: string, ms: number) {
  return page.evaluate(
    ([id, duration]) =>
      new Promise<{ present: boolean; max: number }>((resolve) => {
        const end = performance.now() + duration;
        let present = false;
        let max = 0;
        const read = () => {
          const level = window.harness.session!.getRemoteLevels().find((l) => l.identity === id);
          if (level) present = true;
          max = Math.max(max, level?.level ?? 0);
          if (performance.now() < end) requestAnimationFrame(read);
          else resolve({ present, max });
        };
        read();
      }),
    [identity, ms] as const,
  );
}

describe('voice session against a real LiveKit server', () => {
  it('subscribes by interest with hysteresis, in the SDK and in its records, and mixes by distance', async () => {
    const a = await joined(ids.a);
    const b = await joined(ids.b);
    await until(
      () => remoteState(a, ids.b),
      (s) => s.published,
      'B published',
    );
    const place = (metres: number) => frameAll([a, b], [at(ids.a, 0), at(ids.b, metres)]);

    await place(118);
    await new Promise((r) => setTimeout(r, 500));
    expect(await remoteState(a, ids.b)).toMatchObject({ subscribed: false, record: false });

    await place(109);
    await until(
      () => remoteState(a, ids.b),
      (s) => s.subscribed && s.record,
      'subscribed at 109 m',
    );

    await place(124);
    await new Promise((r) => setTimeout(r, 500));
    expect(await remoteState(a, ids.b)).toMatchObject({ subscribed: true, record: true, gain: 0 });

    await place(125.5);
    await until(
      () => remoteState(a, ids.b),
      (s) => !s.subscribed && !s.record,
      'gone at 125.5 m',
    );

    await place(20);
    const near = await until(
      () => remoteState(a, ids.b),
      (s) => s.record,
      'back at 20 m',
    );
    expect(near.subscribed).toBe(true);
    expect(near.gain).toBeCloseTo(0.5172, 3);
    const nearby = await a.evaluate(() => window.harness.session!.getNearbyPlayers());
    // What the player hears of them: the distance gain at 20 m times volume 1; b's microphone is closed.
    const heard = { gain: expect.closeTo(0.5172, 3), talking: false };
    expect(nearby).toEqual([
      { steamId: ids.b, name: ids.b, distM: 20, volume: 1, hasAudio: true, ...heard },
    ]);
  });

  it('keeps the published microphone muted except while push-to-talk is held, as a peer sees it', async () => {
    const speaker = await joined(ids.ptt);
    const peer = await joined(ids.peer);
    const mutedAtPeer = () =>
      peer.evaluate((id) => {
        const participant = window.harness.session!.room.remoteParticipants.get(id);
        const publication = participant && [...participant.audioTrackPublications.values()][0];
        return publication ? publication.isMuted : null;
      }, ids.ptt);

    await until(mutedAtPeer, (muted) => muted === true, 'muted after connect');
    await speaker.evaluate(() => window.harness.session!.setPttHeld(true));
    await until(mutedAtPeer, (muted) => muted === false, 'open while held');
    await speaker.evaluate(() => window.harness.session!.setPttHeld(false));
    await until(mutedAtPeer, (muted) => muted === true, 'muted after release');
  });

  it('switches the microphone while talking: one publication, still open, as a peer sees it', async () => {
    const page = await joined(ids.switcher);
    const peer = await joined(ids.watcher);
    await page.evaluate(() => window.harness.session!.setPttHeld(true));
    const inputs = await page.evaluate(async () =>
      (await navigator.mediaDevices.enumerateDevices())
        .filter((d) => d.kind === 'audioinput')
        .map((d) => d.deviceId),
    );
    const other = inputs.find((id) => id !== 'default' && id !== '') ?? '';
    const after = await page.evaluate(async (id) => {
      const s = window.harness.session!;
      const before = s.localTrack;
      await s.setMicrophone(id);
      return {
        replaced: s.localTrack !== before,
        muted: s.localTrack!.isMuted,
        status: window.harness.statuses.at(-1),
      };
    }, other);
    expect(after.replaced).toBe(true);
    expect(after.muted).toBe(false);
    expect(after.status).toBe(
      other === ''
        ? 'Microphone: system default'
        : `Microphone switched (device ${other.slice(0, 8)}…)`,
    );
    const seen = () =>
      peer.evaluate((id) => {
        const participant = window.harness.session!.room.remoteParticipants.get(id);
        return [...(participant?.audioTrackPublications.values() ?? [])].map((p) => p.isMuted);
      }, ids.switcher);
    await until(seen, (muted) => muted.length === 1 && muted[0] === false, 'one open publication');
  });

  it('voice activation opens on a loud input and closes again in silence', async () => {
    const page = await joined(ids.vad, { talkMode: 'vad' });
    const state = () =>
      page.evaluate(() => {
        const s = window.harness.session!;
        return {
          talking: s.isTalking(),
          muted: s.localTrack!.isMuted,
          level: s.getLocalLevel(),
          threshold: s.vadThreshold,
        };
      });
    const open = await until(state, (s) => s.talking && !s.muted, 'open on the loud burst');
    expect(open.level).toBeGreaterThan(0);
    const closed = await until(state, (s) => !s.talking && s.muted, 'closed in the silence');
    expect(closed.level).toBeLessThan(closed.threshold);
  });

  it('shows a speaking player’s level only while within hearing range', async () => {
    const listener = await joined(ids.listener);
    const bot = await joined(ids.bot);
    await bot.evaluate(() => window.harness.session!.setPttHeld(true));
    const place = (metres: number) =>
      frameAll([listener, bot], [at(ids.listener, 0), at(ids.bot, metres)]);

    await place(20);
    await until(
      () => levelsOver(listener, ids.bot, 300),
      (l) => l.max > 0,
      'signal at 20 m',
    );

    // Beyond 100 m the gain is 0 while the subscription stays (hysteresis): once the analyser's
    // window has passed the change, no loud burst of a whole input loop may show.
    await place(105);
    await until(
      () => levelsOver(listener, ids.bot, 100),
      (l) => l.max === 0,
      'silent at 105 m',
    );
    expect(await levelsOver(listener, ids.bot, 4500)).toEqual({ present: true, max: 0 });

    await place(130);
    await until(
      () => levelsOver(listener, ids.bot, 100),
      (l) => !l.present,
      'record gone at 130 m',
    );
    // Alone with push-to-talk, the audio thread rests; the voice coming back must wake it.
    await until(
      () => listener.evaluate(() => window.harness.session!.audioCtx?.state),
      (state) => state === 'suspended',
      'audio resting while alone',
    );

    await place(30);
    await until(
      () => levelsOver(listener, ids.bot, 300),
      (l) => l.max > 0,
      'signal back at 30 m',
    );
  });

  it('lets a plain client with a valid token hear a speaker only once the speaker’s world places it within range', async () => {
    // The spy is in the room first and asks for the microphone the moment it is published.
    const spy = await lab.page();
    const token = await roomToken(ids.eavesdropper);
    await spy.evaluate(([url, t, target]) => window.harness.eavesdrop(url, t, target), [
      LIVEKIT_URL,
      token,
      ids.speaker,
    ] as const);
    const heard = () => spy.evaluate(() => window.harness.eavesdropper!.state());
    const speaker = await joined(ids.speaker);
    await speaker.evaluate(() => window.harness.session!.setPttHeld(true));
    const place = (metres: number) =>
      frameAll([speaker], [at(ids.speaker, 0), at(ids.eavesdropper, metres)]);
    await place(2000);

    // 2 km away: the request stands, the server refuses it, nothing ever arrived
    await until(heard, (s) => s.wanted && s.permission === 'not_allowed', 'refused at 2 km');
    await new Promise((r) => setTimeout(r, 1500));
    expect(await heard()).toMatchObject({ subscribed: false, level: 0, arrivals: 0 });

    // within 110 m the server fulfils the standing request: no new request from the client
    await place(2000);
    await place(109);
    await until(heard, (s) => s.subscribed && s.level > 0, 'heard at 109 m');

    // beyond 125 m again the server takes the track away
    await place(126);
    await until(heard, (s) => !s.subscribed && s.permission === 'not_allowed', 'cut at 126 m');
  });

  it('plays through one hidden element that chooses the device where the context cannot (Chromium 102)', async () => {
    const page = await joined(ids.sink, {}, '?nosink');
    const outputs = await page.evaluate(async () =>
      (await navigator.mediaDevices.enumerateDevices())
        .filter((d) => d.kind === 'audiooutput')
        .map((d) => d.deviceId),
    );
    const device = outputs.find((id) => id !== 'default' && id !== '') ?? 'default';
    const routed = await page.evaluate(async (id) => {
      const s = window.harness.session!;
      await s.setOutputDevice(id);
      const el = s.output!.fallbackElement as (HTMLAudioElement & { sinkId: string }) | null;
      return {
        contextHasSinkId: 'setSinkId' in s.audioCtx!,
        sinkId: el?.sinkId,
        hidden: el?.style.display,
        tracks: (el?.srcObject as MediaStream | null)?.getAudioTracks().length,
        playing: el ? !el.paused : false,
        status: window.harness.statuses.at(-1),
      };
    }, device);
    expect(routed).toMatchObject({
      contextHasSinkId: false,
      sinkId: device,
      hidden: 'none',
      tracks: 1,
      playing: true,
    });
    expect(routed.status).toMatch(/^Output switched \(device .{1,8}…\)$/);
  });
});

describe('world stream into the session in Chromium', () => {
  it('keeps the nearby list right through broken entries and a 100 MB line, in bounded memory', async () => {
    const page = await joined(ids.reader);
    const first = {
      players: [
        at(ids.reader, 0),
        { steam_id: 'nameless', name: 7, position: { x: 0, y: 0, z: 0 } },
        { steam_id: 'nowhere', name: 'Nowhere' },
        { name: 'Nobody', position: { x: 0, y: 0, z: 0 } },
        { ...at(ids.near, 20), name: 'Near' },
      ],
    };
    const last = { players: [at(ids.reader, 0), { ...at(ids.near, 30), name: 'Near' }] };
    const stream = await serveWorldStream(first, 100 * 1024 * 1024, last);
    const cdp = await page.context().newCDPSession(page);
    const heap = async () => {
      const { usedSize } = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number };
      return usedSize;
    };
    try {
      const nearby = () => page.evaluate(() => window.harness.session!.getNearbyPlayers());
      await page.evaluate((url) => window.harness.readWorld(url), stream.url);
      await until(nearby, (list) => list.length > 0, 'the first frame');
      expect(await nearby()).toEqual([
        {
          ...{ steamId: ids.near, name: 'Near', distM: 20, volume: 1, hasAudio: false },
          ...{ gain: expect.closeTo(0.5172, 3), talking: false },
        },
      ]);

      await cdp.send('HeapProfiler.collectGarbage');
      const before = await heap();
      let most = before;
      stream.release();
      await until(
        async () => {
          most = Math.max(most, await heap());
          return nearby();
        },
        (list) => list[0]?.distM === 30,
        'the frame after the long line',
      );
      expect((most - before) / (1024 * 1024)).toBeLessThan(32);
      expect(await page.evaluate(() => window.harness.worldErrors)).toEqual([]);
    } finally {
      await stream.close();
    }
  });
});

describe('solo test speaker in Chromium', () => {
  it('is 0.45 at its pin, 0.3825 at 12 m and silent at 100 m', async () => {
    const page = await lab.page();
    const gains = await page.evaluate(async () => {
      const speaker = window.harness.speaker;
      const pin = { x: 5000, y: 200, z: -700 };
      await speaker.start(pin, { spatial3d: true });
      const read = () => [speaker.currentGain(), speaker.gain!.gain.value, speaker.ctx!.state];
      const atPin = read();
      speaker.updateListener({ ...pin, z: pin.z + 1200 });
      const at12 = read();
      speaker.updateListener({ ...pin, z: pin.z + 10000 });
      const at100 = read();
      await speaker.stop();
      return { atPin, at12, at100 };
    });
    expect(gains.atPin[0]).toBe(0.45);
    expect(gains.atPin[1]).toBeCloseTo(0.45, 6);
    expect(gains.atPin[2]).toBe('running');
    expect(gains.at12[1]).toBeCloseTo(0.3825, 6);
    expect(gains.at100[1]).toBe(0);
  });
});
