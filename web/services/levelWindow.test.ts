import { describe, expect, it } from 'vitest';
import { levelFromTimeDomain } from './level';
import { LevelWindow, RENDER_QUANTUM, analyserByte, levelPostFrames } from './levelWindow';

/** What an analyser's byte reading of these float samples gives, by the level formula. */
function analyserLevel(samples: Float32Array): number {
  const bytes = Uint8Array.from(samples.slice(-2048), (v) =>
    Math.min(255, Math.max(0, Math.floor(128 * (v + 1)))),
  );
  const window = new Uint8Array(2048).fill(128);
  window.set(bytes, 2048 - bytes.length);
  return levelFromTimeDomain(window);
}

/** Feeds one channel (or several) to a window in render quanta and returns its level. */
function windowLevel(...channels: Float32Array[]): number {
  const window = new LevelWindow();
  for (let at = 0; at < channels[0]!.length; at += RENDER_QUANTUM) {
    window.write(channels.map((c) => c.subarray(at, at + RENDER_QUANTUM)));
  }
  return window.level();
}

const of = (n: number, f: (i: number) => number) =>
  Float32Array.from({ length: n }, (_, i) => f(i));
const sine = (a: number, n = 2048) => of(n, (i) => a * Math.sin((2 * Math.PI * 440 * i) / 48000));

describe('LevelWindow', () => {
  it.each([
    ['digital silence', of(2048, () => 0), 0],
    ['full scale, positive (byte 255)', of(2048, () => 1), 1],
    ['full scale, negative (byte 0)', of(2048, () => -1), 1],
    ['a constant 1/32: 0.65/32 + 2.2/32', of(2048, () => 1 / 32), 2.85 / 32],
    [
      'one sample of 0.5 in silence',
      of(2048, (i) => (i === 7 ? 0.5 : 0)),
      0.325 + 2.2 * Math.sqrt(0.25 / 2048),
    ],
    ['a sine of amplitude 0.027 (about the default threshold)', sine(0.027), 0.06],
    ['a sine of amplitude 0.1', sine(0.1), 0.65 * 0.1 + (2.2 * 0.1) / Math.SQRT2],
    ['a tiny negative value truncates down to byte 127', of(2048, () => -0.001), 2.85 / 128],
    ['values beyond full scale are clipped', of(2048, (i) => (i % 2 ? 3 : -3)), 1],
    [
      'fewer samples than the window: the rest is silence',
      of(512, () => 0.25),
      analyserLevel(of(512, () => 0.25)),
    ],
    ['only the latest 2048 samples count', of(4096, (i) => (i < 2048 ? 1 : 0)), 0],
    [
      'a random signal',
      of(3000, (i) => Math.sin(i * 12.9898) * 0.3),
      analyserLevel(of(3000, (i) => Math.sin(i * 12.9898) * 0.3)),
    ],
  ])('%s', (_name, samples, expected) => {
    const level = windowLevel(samples);
    expect(level).toBe(analyserLevel(samples));
    expect(level).toBeCloseTo(expected, 2);
  });

  it('mixes two channels to their mean, as an analyser does with stereo', () => {
    expect(
      windowLevel(
        of(2048, () => 0.5),
        of(2048, () => -0.5),
      ),
    ).toBe(0);
    const left = sine(0.1);
    expect(windowLevel(left, left)).toBe(windowLevel(left));
  });

  it('takes nothing from an input without channels', () => {
    const window = new LevelWindow();
    window.write([]);
    expect(window.level()).toBe(0);
  });
});

describe('analyserByte', () => {
  it.each([
    [0, 128],
    [1, 255],
    [0.999, 255],
    [-1, 0],
    [-0.001, 127],
    [0.5, 192],
    [Number.NaN, 0],
  ])('%s gives %s', (v, byte) => expect(analyserByte(v)).toBe(byte));
});

describe('levelPostFrames', () => {
  it.each([8000, 16000, 22050, 44100, 48000, 96000])(
    'posts whole render quanta, at least 50 times a second, at %s Hz',
    (rate) => {
      const frames = levelPostFrames(rate);
      expect(frames % RENDER_QUANTUM).toBe(0);
      expect(rate / frames).toBeGreaterThanOrEqual(50);
      expect(rate / frames).toBeLessThan(100);
    },
  );
});
