import type { ChildProcess } from 'node:child_process';
import { RoomServiceClient, TrackType } from 'livekit-server-sdk';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { serveHarness } from './voice-browser';
import {
  LIVEKIT_PORT,
  LIVEKIT_URL,
  ROOM,
  roomToken,
  startLivekit,
  stopLivekit,
} from './voice-stack';
import { loudThenQuietWav } from './voice-wav';
import { WindowedChromium } from './voice-window';

// Speech bursts of 1.5 s, then 3 s of silence; the fake capture device loops the file.
const LOUD_S = 1.5;
const QUIET_S = 3;
const CYCLES = 4;
const SPEAKER = '76561190000000021';

let livekit: ChildProcess | undefined;
let harness: Awaited<ReturnType<typeof serveHarness>> | undefined;
let chromium: WindowedChromium | undefined;
const rooms = new RoomServiceClient(`http://127.0.0.1:${LIVEKIT_PORT}`, 'devkey', 'secret');

beforeAll(async () => {
  livekit = await startLivekit();
  harness = await serveHarness();
  chromium = await WindowedChromium.open(harness.url, loudThenQuietWav(LOUD_S, QUIET_S));
});
afterAll(async () => {
  await chromium?.close();
  await harness?.close();
  await stopLivekit(livekit);
});

/** The speaker's microphone track as the server sees it: muted, open, or not published. */
async function serverMuted(): Promise<boolean | null> {
  const participants = await rooms.listParticipants(ROOM);
  const speaker = participants.find((p) => p.identity === SPEAKER);
  const track = speaker?.tracks.find((t) => t.type === TrackType.AUDIO);
  return track ? track.muted : null;
}

/** Polls the server for `ms` and counts the changes of the track's muted flag. */
async function watchServer(ms: number): Promise<{ opened: number; closed: number; polls: number }> {
  const end = Date.now() + ms;
  let last = await serverMuted();
  const seen = { opened: 0, closed: 0, polls: 1 };
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    const muted = await serverMuted();
    seen.polls++;
    if (last === true && muted === false) seen.opened++;
    if (last === false && muted === true) seen.closed++;
    last = muted;
  }
  return seen;
}

/** Level readings and animation frames the page counts from now on. */
const COUNTERS = `(() => {
  const s = window.harness.session;
  const c = (window.__counts = { levels: 0, frames: 0, since: performance.now() });
  if (!window.__counting) {
    window.__counting = true;
    // Every level reading of the talk gate passes through its voice-activation loop.
    const vad = s.talk.vad;
    const sample = vad.sample.bind(vad);
    vad.sample = (level, at) => { window.__counts.levels++; sample(level, at); };
    const frame = () => { window.__counts.frames++; requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  }
  return true;
})()`;
const RATES = `(() => {
  const c = window.__counts;
  const seconds = (performance.now() - c.since) / 1000;
  return { levels: c.levels / seconds, frames: c.frames / seconds };
})()`;

describe('voice activation in a hidden page', () => {
  it('opens in every speech burst and closes in every silence, as the server sees it', async () => {
    const page = chromium!.page;
    await page.waitFor(`document.title === 'voice harness ready'`);
    const token = await roomToken(SPEAKER);
    const args = [LIVEKIT_URL, token, SPEAKER].map((a) => JSON.stringify(a)).join(', ');
    await page.evaluate(`window.harness.connect(${args}, { talkMode: 'vad' }).then(() => true)`);

    await page.evaluate(COUNTERS);
    const visibleChanges = await watchServer((LOUD_S + QUIET_S) * 1000);
    const visible = await page.evaluate<{ levels: number; frames: number }>(RATES);

    await chromium!.hide();
    await page.evaluate(COUNTERS);
    const seen = await watchServer(CYCLES * (LOUD_S + QUIET_S) * 1000);
    const hidden = await page.evaluate<{ levels: number; frames: number }>(RATES);
    const state = await page.evaluate<{ visibility: string; stalled: boolean }>(
      `({ visibility: document.visibilityState, stalled: window.harness.session.isLevelStalled() })`,
    );
    await chromium!.show();

    console.log(
      `level readings per second: visible ${visible.levels.toFixed(1)}, hidden ${hidden.levels.toFixed(1)} ` +
        `(hidden/visible ${(hidden.levels / visible.levels).toFixed(2)}); animation frames per second: ` +
        `visible ${visible.frames.toFixed(1)}, hidden ${hidden.frames.toFixed(1)}; ` +
        `server saw ${visibleChanges.opened} opens while visible, hidden ${JSON.stringify(seen)}`,
    );
    expect(state).toEqual({ visibility: 'hidden', stalled: false });
    // Every whole cycle of the file while hidden: one opening burst, one closing silence.
    expect(seen.opened).toBeGreaterThanOrEqual(CYCLES - 1);
    expect(seen.closed).toBeGreaterThanOrEqual(CYCLES - 1);
    expect(Math.abs(seen.opened - seen.closed)).toBeLessThanOrEqual(1);
    await page.evaluate(`window.harness.session.disconnect().then(() => true)`);
  });
});
