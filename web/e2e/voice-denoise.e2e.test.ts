import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { VoiceLab } from './voice-lab';
import { noiseThenSpeechWav } from './voice-wav';

const lab = new VoiceLab();
beforeAll(() => lab.start(noiseThenSpeechWav()));
afterEach(() => lab.closePages());
afterAll(() => lab.stop());

/**
 * `count` readings of the local level and talk state, 20 ms apart (two loops of the 6 s file):
 * the longest stretch of consecutive readings under the threshold, and whether it opened.
 */
function watch(page: Page, count: number) {
  return page.evaluate(
    (n) =>
      new Promise<{ longestQuiet: number; opened: boolean }>((resolve) => {
        const s = window.harness.session!;
        let longestQuiet = 0;
        let quiet = 0;
        let opened = false;
        let seen = 0;
        const read = () => {
          const below = s.getLocalLevel() < s.vadThreshold;
          quiet = below ? quiet + 1 : 0;
          longestQuiet = Math.max(longestQuiet, quiet);
          if (s.isTalking() && !s.localTrack!.isMuted) opened = true;
          if (++seen < n) setTimeout(read, 20);
          else resolve({ longestQuiet, opened });
        };
        read();
      }),
    count,
  );
}

describe('noise suppression in Chromium', () => {
  it.each([
    ['on', true, '76561190000000101'],
    ['off', false, '76561190000000102'],
  ])('suppression %s: the noise-only part against the default threshold', async (_n, on, id) => {
    const page = await lab.joined(id, { talkMode: 'vad', noiseSuppression: on });
    const seen = await watch(page, 600);
    if (on) {
      // the 3 s of noise stay under the threshold (most of it), and the speech opens the track
      expect(seen.longestQuiet).toBeGreaterThanOrEqual(75);
      expect(seen.opened).toBe(true);
    } else {
      // without suppression the key clicks keep crossing it
      expect(seen.longestQuiet).toBeLessThan(75);
    }
  });
});
