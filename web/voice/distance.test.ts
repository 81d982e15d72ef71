import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  FADE_START_M,
  FAR_ROLLOFF,
  INTEREST_ENTER_M,
  INTEREST_EXIT_M,
  MAX_HEAR_M,
  NEAR_SHELF_DROP,
  NEAR_SHELF_M,
  UNITS_TO_METRES,
  distanceGain,
  worldDistanceM,
} from './distance';

const origin = { x: 0, y: 0, z: 0 };

describe('constants', () => {
  it('match the reference table', () => {
    expect(UNITS_TO_METRES).toBe(0.01);
    expect(NEAR_SHELF_M).toBe(12);
    expect(NEAR_SHELF_DROP).toBe(0.15);
    expect(FAR_ROLLOFF).toBe(1.4);
    expect(MAX_HEAR_M).toBe(100);
    expect(FADE_START_M).toBe(75);
    expect(INTEREST_ENTER_M).toBe(110);
    expect(INTEREST_EXIT_M).toBe(125);
  });
});

describe('worldDistanceM', () => {
  it('scales every axis by 0.01', () => {
    expect(worldDistanceM(origin, { x: 1000, y: 0, z: 0 })).toBeCloseTo(10, 12);
    expect(worldDistanceM(origin, { x: 0, y: 1000, z: 0 })).toBeCloseTo(10, 12);
    expect(worldDistanceM({ x: 0, y: 0, z: -500 }, { x: 0, y: 0, z: 500 })).toBeCloseTo(10, 12);
  });

  it('300, 400 and 1200 units apart on x, y and z are 13 m', () => {
    expect(worldDistanceM({ x: 100, y: 100, z: 100 }, { x: 400, y: 500, z: 1300 })).toBeCloseTo(
      13,
      12,
    );
  });

  it('is symmetric and never negative', () => {
    const coord = fc.double({ min: -1e7, max: 1e7, noNaN: true });
    const pos = fc.record({ x: coord, y: coord, z: coord });
    fc.assert(
      fc.property(pos, pos, (a, b) => {
        const d = worldDistanceM(a, b);
        expect(d).toBeGreaterThanOrEqual(0);
        expect(d).toBe(worldDistanceM(b, a));
      }),
    );
  });
});

describe('distanceGain', () => {
  it.each([
    [-5, 1],
    [0, 1],
    [6, 0.925],
    [12, 0.85],
    [12.01, 0.9988],
    [13, 0.8955],
    [15, 0.7407],
    [20, 0.5172],
    [30, 0.3226],
    [50, 0.184],
    [75, 0.1198],
    [80, 0.0896],
    [87.5, 0.051],
    [95, 0.0187],
    [99, 0.0036],
    [100, 0],
    [150, 0],
  ])('%s m → %s', (d, gain) => {
    expect(distanceGain(d).toFixed(4)).toBe(gain.toFixed(4));
  });

  it('jumps up just beyond 12 m and is back at 0.85 only near 13.51 m', () => {
    expect(distanceGain(12)).toBe(0.85);
    expect(distanceGain(12 + 1e-9)).toBeGreaterThan(0.99);
    expect(distanceGain(13.5)).toBeGreaterThan(0.85);
    expect(distanceGain(13.52)).toBeLessThan(0.85);
  });

  it('applies no fade at exactly 75 m and meets the fade there without a jump', () => {
    expect(distanceGain(75)).toBeCloseTo(12 / (12 + 1.4 * 63), 12);
    expect(distanceGain(75 + 1e-9)).toBeCloseTo(distanceGain(75), 6);
  });

  it('stays in [0, 1] and is 0 from 100 m on', () => {
    fc.assert(
      fc.property(fc.double({ min: -1e6, max: 1e6, noNaN: true }), (d) => {
        const g = distanceGain(d);
        expect(g).toBeGreaterThanOrEqual(0);
        expect(g).toBeLessThanOrEqual(1);
        if (d >= 100) expect(g).toBe(0);
      }),
    );
  });

  it('falls monotonically beyond the shelf jump', () => {
    fc.assert(
      fc.property(
        fc.double({ min: 12.0001, max: 110, noNaN: true }),
        fc.double({ min: 12.0001, max: 110, noNaN: true }),
        (a, b) => {
          const [near, far] = a <= b ? [a, b] : [b, a];
          expect(distanceGain(far)).toBeLessThanOrEqual(distanceGain(near));
        },
      ),
    );
  });
});
