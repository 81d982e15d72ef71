import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  LEVEL_FFT_SIZE,
  LEVEL_SMOOTHING,
  PEAK_WEIGHT,
  RMS_WEIGHT,
  levelFromTimeDomain,
} from './level';

/** 2048 bytes of a sine of amplitude `a` (fraction of full scale). */
function sine(a: number, cycles = 16): Uint8Array {
  return Uint8Array.from({ length: 2048 }, (_, i) =>
    Math.round(128 + 128 * a * Math.sin((2 * Math.PI * cycles * i) / 2048)),
  );
}

describe('levelFromTimeDomain', () => {
  it('has the constants the meter and voice activation share', () => {
    expect([LEVEL_FFT_SIZE, LEVEL_SMOOTHING, PEAK_WEIGHT, RMS_WEIGHT]).toEqual([
      2048, 0.35, 0.65, 2.2,
    ]);
  });

  it('gives 0 for digital silence', () => {
    expect(levelFromTimeDomain(new Uint8Array(2048).fill(128))).toBe(0);
  });

  it('gives 1 for a full-scale signal (capped)', () => {
    expect(levelFromTimeDomain(new Uint8Array(2048).fill(0))).toBe(1);
    expect(levelFromTimeDomain(sine(1))).toBe(1);
  });

  it('is 0.65 × peak + 2.2 × rms', () => {
    const bytes = new Uint8Array(2048).fill(128);
    bytes[0] = 128 + 64; // one sample of 0.5
    const expected = 0.65 * 0.5 + 2.2 * Math.sqrt(0.25 / 2048);
    expect(levelFromTimeDomain(bytes)).toBeCloseTo(expected, 12);
    const dc = new Uint8Array(2048).fill(128 - 8); // constant −1/16
    expect(levelFromTimeDomain(dc)).toBeCloseTo(0.65 / 16 + 2.2 / 16, 12);
  });

  it('a sine of amplitude a reads about 0.65a + 2.2a/√2; 1 is reached near a = 0.45', () => {
    for (const a of [0.01, 0.027, 0.1, 0.3]) {
      expect(levelFromTimeDomain(sine(a))).toBeCloseTo(0.65 * a + (2.2 * a) / Math.SQRT2, 2);
    }
    expect(levelFromTimeDomain(sine(0.027))).toBeCloseTo(0.06, 2);
    expect(levelFromTimeDomain(sine(0.44))).toBeLessThan(1);
    expect(levelFromTimeDomain(sine(0.46))).toBe(1);
  });

  it('always lies in [0, 1]', () => {
    fc.assert(
      fc.property(fc.uint8Array({ minLength: 1, maxLength: 4096 }), (bytes) => {
        const level = levelFromTimeDomain(bytes);
        expect(level).toBeGreaterThanOrEqual(0);
        expect(level).toBeLessThanOrEqual(1);
      }),
    );
  });
});
