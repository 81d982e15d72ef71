import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { VoiceLab, at, frame, until } from './voice-lab';
import { LIVEKIT_URL, roomToken } from './voice-stack';
import { loudThenQuietWav } from './voice-wav';

// A nearly unbroken voice, so "heard" never waits for a pause in the input file.
const lab = new VoiceLab();
beforeAll(() => lab.start(loudThenQuietWav(3.9, 0.1)));
afterEach(() => lab.closePages());
afterAll(() => lab.stop());

const ids = {
  speaker: '76561190000000101',
  near: '76561190000000102',
  middle: '76561190000000103',
  far: '76561190000000104',
};

/** A plain client with a valid token that asks for the speaker's microphone wherever it stands. */
async function listener(identity: string): Promise<Page> {
  const page = await lab.page();
  const token = await roomToken(identity);
  await page.evaluate(([url, t, target]) => window.harness.eavesdrop(url, t, target), [
    LIVEKIT_URL,
    token,
    ids.speaker,
  ] as const);
  return page;
}

const heard = (page: Page) => page.evaluate(() => window.harness.eavesdropper!.state());
type Heard = Awaited<ReturnType<typeof heard>>;
const hears = (s: Heard) => s.subscribed && s.level > 0;
const refused = (s: Heard) => s.wanted && !s.subscribed && s.permission === 'not_allowed';

describe('whispering, as the voice server enforces it', () => {
  it('reaches only the listener within the whisper range; normal speech afterwards reaches all', async () => {
    const near = await listener(ids.near);
    const middle = await listener(ids.middle);
    const far = await listener(ids.far);
    const speaker = await lab.joined(ids.speaker);
    const world = [at(ids.speaker, 0), at(ids.near, 5), at(ids.middle, 20), at(ids.far, 60)];
    await frame(speaker, world);

    await speaker.evaluate(() => window.harness.session!.whisper.setWhisperKey(true));
    await until(() => heard(near), hears, 'whisper heard at 5 m');
    // The 20 m and 60 m clients ask for the track; the server refuses it while the whisper lasts.
    for (const page of [middle, far]) await until(() => heard(page), refused, 'refused');
    for (let i = 0; i < 10; i++) {
      await frame(speaker, world); // frames keep coming while whispering
      await new Promise((r) => setTimeout(r, 150));
    }
    for (const page of [middle, far]) {
      expect(await heard(page)).toMatchObject({ subscribed: false, level: 0, arrivals: 0 });
    }
    expect(await speaker.evaluate(() => window.harness.session!.state.getSnapshot())).toMatchObject(
      { whispering: true, whisperHearers: 1, micOpen: true },
    );

    // Whisper key let go while the normal key is held: normal speech reaches all three.
    await speaker.evaluate(() => window.harness.session!.setPttHeld(true));
    await speaker.evaluate(() => window.harness.session!.whisper.setWhisperKey(false));
    for (const page of [near, middle, far]) await until(() => heard(page), hears, 'normal speech');
    expect(await speaker.evaluate(() => window.harness.session!.state.getSnapshot())).toMatchObject(
      { whispering: false, micOpen: true },
    );
  });

  it('keeps a listener who walks out of the whisper range from hearing it, and a connection may start whispering', async () => {
    const walker = await listener(ids.middle);
    const speaker = await lab.joined(ids.speaker, { whisper: true, whisperRangeM: 10 });
    const place = (metres: number) => frame(speaker, [at(ids.speaker, 0), at(ids.middle, metres)]);
    await place(8);
    await speaker.evaluate(() => window.harness.session!.setPttHeld(true));
    await until(() => heard(walker), hears, 'whisper heard at 8 m');
    await place(13); // within 1.4 × the range: still allowed
    await new Promise((r) => setTimeout(r, 500));
    expect(hears(await heard(walker))).toBe(true);
    await place(20);
    await until(() => heard(walker), refused, 'cut at 20 m');
  });
});

/**
 * Entering range → audible for a listener at the whisper edge (20 m → 10 m, the speaker
 * whispering) against entering the normal range at its edge (200 m → 110 m, normal speech), in
 * the same run, alternating. Run by scripts/measure/whisper-entry.sh; never timed in the suite.
 */
describe.runIf(process.env.BRAKMOOR_WHISPER_ENTRIES)('whisper entry cost (measurement)', () => {
  it('times both entries', async () => {
    const rounds = Number(process.env.BRAKMOOR_WHISPER_ENTRIES);
    const restMs = Number(process.env.BRAKMOOR_WHISPER_REST_MS ?? 4000);
    const page = await listener(ids.near);
    const speaker = await lab.joined(ids.speaker);
    const place = (metres: number) => frame(speaker, [at(ids.speaker, 0), at(ids.near, metres)]);
    const entry = async (from: number, to: number): Promise<number> => {
      await place(from);
      await until(() => heard(page), refused, `out at ${from} m`);
      // Out for a while, as a player walking up is: the server has settled the last removal.
      await new Promise((r) => setTimeout(r, restMs));
      const audible = page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const poll = () => {
              const s = window.harness.eavesdropper!.state();
              if (s.subscribed && s.level > 0) resolve(Date.now());
              else setTimeout(poll, 2);
            };
            poll();
          }),
      );
      const start = Date.now();
      await place(to);
      return (await audible) - start;
    };
    const whisper: number[] = [];
    const normal: number[] = [];
    await speaker.evaluate(() => window.harness.session!.setPttHeld(true));
    const whisperEntry = async () => {
      await speaker.evaluate(() => window.harness.session!.whisper.setWhisperOn(true));
      whisper.push(await entry(20, 10));
      await speaker.evaluate(() => window.harness.session!.whisper.setWhisperOn(false));
    };
    const normalEntry = async () => void normal.push(await entry(200, 110));
    // BRAKMOOR_WHISPER_ORDER=normal-first swaps the two within each round.
    const normalFirst = process.env.BRAKMOOR_WHISPER_ORDER === 'normal-first';
    for (let i = 0; i < rounds; i++) {
      for (const step of normalFirst ? [normalEntry, whisperEntry] : [whisperEntry, normalEntry]) {
        await step();
      }
    }
    const p50 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
    const mean = (xs: number[]) => Math.round(xs.reduce((a, b) => a + b, 0) / xs.length);
    console.log(
      `WHISPER_ENTRY rounds=${rounds} rest_ms=${restMs} p50 whisper/normal ms=${p50(whisper)}/${p50(normal)} ` +
        `ratio=${(p50(whisper) / p50(normal)).toFixed(2)} mean ms=${mean(whisper)}/${mean(normal)} ` +
        `ratio=${(mean(whisper) / mean(normal)).toFixed(2)} whisper=${whisper.join(',')} normal=${normal.join(',')}`,
    );
  }, 900_000);
});
