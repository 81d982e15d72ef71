/**
 * Voice engine figures in headless Chromium against a local LiveKit server:
 *   1. from the world frame that brings a speaking player within 110 m to the first non-zero
 *      level in its chain (p50/p95 over TRIALS), for a speaker that lets everybody subscribe (the
 *      anchor) and one that allows only its interest set;
 *   2. the cost of one updateWorld with 200 players and 20 remote voices.
 * Run: cd web && npx vitest run --config bench/vitest.measure.config.ts
 */
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { VoiceLab, at, frame, remoteState, until } from '../e2e/voice-lab';
import { loudThenQuietWav } from '../e2e/voice-wav';

const TRIALS = Number(process.env.TRIALS ?? 25);
const lab = new VoiceLab();
beforeAll(() => lab.start(loudThenQuietWav(4, 0)));
afterAll(() => lab.stop());

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

/** Feeds the frame inside the page and times until the talker's chain shows a level. */
function frameToFirstLevel(page: Page, listener: string, talker: string): Promise<number> {
  return page.evaluate(
    ([me, other]) =>
      new Promise<number>((resolve) => {
        const t0 = performance.now();
        window.harness.frame([
          { steam_id: me, position: { x: 0, y: 0, z: 0 } },
          { steam_id: other, position: { x: 5000, y: 0, z: 0 } },
        ]);
        const timer = setInterval(() => {
          const level = window.harness.session!.getRemoteLevels().find((l) => l.identity === other);
          if (level && level.level > 0) {
            clearInterval(timer);
            resolve(performance.now() - t0);
          }
        }, 1);
      }),
    [listener, talker] as const,
  );
}

function summary(label: string, times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  const p50 = percentile(sorted, 50);
  const p95 = percentile(sorted, 95);
  console.log(
    `${label}, ${times.length} trials: p50 ${p50!.toFixed(0)} ms, p95 ${p95!.toFixed(0)} ms, ` +
      `min ${sorted[0]!.toFixed(0)}, max ${sorted.at(-1)!.toFixed(0)}`,
  );
  return { p50, p95 };
}

/**
 * Two talkers side by side, trials taken in turn: the anchor lets everybody subscribe (as every
 * client did before the voice server enforced range) and never sees a frame; the other allows
 * only its own interest set, so the frame must reach it as well: the backend sends each frame to
 * every client at once, and both pages get it in the same moment here.
 */
it('frame → first non-zero level, open microphone (anchor) against range-enforced', async () => {
  const ids = {
    listener: '76561190000000101',
    open: '76561190000000102',
    ranged: '76561190000000103',
  };
  const listener = await lab.joined(ids.listener);
  const open = await lab.joined(ids.open);
  const ranged = await lab.joined(ids.ranged);
  await open.evaluate(() =>
    window.harness.session!.room.localParticipant.setTrackSubscriptionPermissions(true),
  );
  for (const talker of [open, ranged])
    await talker.evaluate(() => window.harness.session!.setPttHeld(true));
  for (const id of [ids.open, ids.ranged]) {
    await until(
      () => remoteState(listener, id),
      (s) => s.published,
      'published',
    );
  }
  const anchor: number[] = [];
  const enforced: number[] = [];
  for (let i = 0; i < TRIALS; i++) {
    for (const [talker, id, times] of [
      [null, ids.open, anchor],
      [ranged, ids.ranged, enforced],
    ] as const) {
      const away = [at(ids.listener, 0), at(id, 200)];
      await Promise.all([frame(listener, away), talker && frame(talker, away)]);
      await until(
        () => remoteState(listener, id),
        (s) => !s.subscribed && !s.record,
        'unsubscribed',
      );
      const near = [at(ids.listener, 0), at(id, 50)];
      const [, elapsed] = await Promise.all([
        talker && frame(talker, near),
        frameToFirstLevel(listener, ids.listener, id),
      ]);
      times.push(elapsed);
    }
  }
  const a = summary('anchor: open microphone, frame to the listener only', anchor);
  const e = summary('range enforced: frame to listener and speaker', enforced);
  console.log(
    `ratio enforced / anchor: p50 ${(e.p50! / a.p50!).toFixed(2)}, p95 ${(e.p95! / a.p95!).toFixed(2)}`,
  );
  await lab.closePages();
});

it('updateWorld with 200 players and 20 remote voices', async () => {
  const page = await lab.joined('76561190000000201');
  const result = await page.evaluate(async () => {
    const session = window.harness.session!;
    const ctx = session.audioCtx!;
    // Twenty voices with real chains, fed by local tones in place of received tracks.
    for (let i = 0; i < 20; i++) {
      const tone = ctx.createOscillator();
      const out = ctx.createMediaStreamDestination();
      tone.connect(out);
      tone.start();
      const el = document.createElement('audio');
      el.srcObject = out.stream;
      const identity = `7656119100000${String(i).padStart(4, '0')}`;
      // Built the way a received track is: a hidden element, then the chain into the master.
      const track = {
        kind: 'audio',
        mediaStreamTrack: out.stream.getAudioTracks()[0],
        attach: () => el,
        detach: () => el,
      } as unknown as Parameters<typeof session.attachRemote>[1];
      await session.attachRemote(identity, track);
    }
    const players = (step: number) =>
      Array.from({ length: 200 }, (_, i) => ({
        steam_id: i === 0 ? '76561190000000201' : `7656119100000${String(i - 1).padStart(4, '0')}`,
        position: { x: (i % 20) * 400 + step * 10, y: 0, z: Math.floor(i / 20) * 400 - step * 5 },
        name: `Dino ${i}`,
      }));
    const frames = Array.from({ length: 100 }, (_, s) => players(s));
    for (let s = 0; s < 200; s++) session.updateWorld(frames[s % 100]!); // warm-up
    const batches: number[] = [];
    for (let b = 0; b < 50; b++) {
      const t0 = performance.now();
      for (let s = 0; s < 100; s++) session.updateWorld(frames[s]!);
      batches.push((performance.now() - t0) / 100);
    }
    batches.sort((a, b) => a - b);
    return {
      members: session.subscribedCount(),
      voices: session.remotes.size,
      median: batches[25],
      p95: batches[47],
    };
  });
  console.log(
    `updateWorld, 200 players, ${result.voices} voices, ${result.members} members: ` +
      `median ${(result.median! * 1000).toFixed(1)} µs, p95 ${(result.p95! * 1000).toFixed(1)} µs per call (batches of 100)`,
  );
});
