import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { VoiceLab, at, frame, until } from './voice-lab';
import { LIVEKIT_URL, roomToken } from './voice-stack';

const lab = new VoiceLab();
beforeAll(() => lab.start());
afterEach(() => lab.closePages());
afterAll(() => lab.stop());

/** −1 dBFS: the most that may reach the listener's output device. */
const CEILING = 10 ** (-1 / 20);
const MEASURE_MS = 4000;

const ids = {
  hostile: '76561190000000201',
  protected: '76561190000000202',
  oldEngine: '76561190000000203',
  unprotected: '76561190000000204',
  talker: '76561190000000205',
  limited: '76561190000000206',
  plain: '76561190000000207',
};

type Signal = 'clipping-noise' | 'voice';

/** A plain client publishing `signal` as `identity`'s microphone. */
async function broadcaster(identity: string, signal: Signal): Promise<void> {
  const page = await lab.page();
  const token = await roomToken(identity);
  await page.evaluate(([url, t, s]) => window.harness.broadcast(url, t, s), [
    LIVEKIT_URL,
    token,
    signal,
  ] as const);
}

/** A listening session with `source` 1 m away; `query` picks the page's variant. */
async function listener(identity: string, source: string, options: object, query = '') {
  const page = await lab.joined(identity, options, query);
  await frame(page, [at(identity, 0), at(source, 1)]);
  return page;
}

const measure = (page: Page, ms: number) =>
  page.evaluate((duration) => window.harness.measureOutput(duration), ms);

/** Waits until the source is heard at the output, then measures every page at once. */
async function measureAll(pages: Page[]) {
  for (const page of pages) {
    await until(
      () => measure(page, 200),
      (reading) => reading.peak > 0.05,
      'the source heard at the output',
    );
  }
  return Promise.all(pages.map((page) => measure(page, MEASURE_MS)));
}

describe('what reaches the listener’s ears', () => {
  it('keeps full-scale clipping noise from 1 m at player and master volume 1.5 at or below −1 dBFS', async () => {
    await broadcaster(ids.hostile, 'clipping-noise');
    const loudest = { masterVolume: 1.5, playerVolumes: { [ids.hostile]: 1.5 } };
    const guarded = await listener(ids.protected, ids.hostile, loudest);
    const oldEngine = await listener(ids.oldEngine, ids.hostile, loudest, '?nosink');
    // Chromium 102's route: the mix through a hidden element that chooses the device.
    await oldEngine.evaluate(() => window.harness.session!.setOutputDevice('default'));
    const bare = await listener(ids.unprotected, ids.hostile, loudest, '?nolimiter');

    const [limited, limitedOld, unlimited] = await measureAll([guarded, oldEngine, bare]);
    console.log('clipping noise at the output, peak:', {
      limited: limited!.peak,
      'limited, Chromium 102 route': limitedOld!.peak,
      unlimited: unlimited!.peak,
    });
    // The attack is real: without the limiter it goes far past full scale.
    expect(unlimited!.peak).toBeGreaterThan(1.5);
    for (const reading of [limited!, limitedOld!]) {
      expect(reading.covered).toBe(true);
      expect(reading.peak).toBeLessThanOrEqual(CEILING);
      // limited, not muted
      expect(reading.peak).toBeGreaterThan(0.7);
    }
    expect(await oldEngine.evaluate(() => !!window.harness.session!.output!.fallbackElement)).toBe(
      true,
    );
  });

  it('leaves a normal voice as loud as without the limiter (within 0.5 dB)', async () => {
    await broadcaster(ids.talker, 'voice');
    const limitedPage = await listener(ids.limited, ids.talker, {});
    const plainPage = await listener(ids.plain, ids.talker, {}, '?nolimiter');
    const [limited, plain] = await measureAll([limitedPage, plainPage]);
    console.log('speech at the output:', { limited, plain });
    expect(limited!.covered && plain!.covered).toBe(true);
    expect(plain!.peak).toBeLessThan(CEILING);
    expect(Math.abs(limited!.dbfs - plain!.dbfs)).toBeLessThan(0.5);
  });
});
