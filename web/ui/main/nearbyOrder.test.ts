import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { NearbyPlayer } from '../voice';
import { nearbyOrder, RESORT_MARGIN_M } from './nearbyOrder';

const player = (steamId: string, distM: number | null): NearbyPlayer => ({
  steamId,
  name: null,
  distM,
  volume: 1,
  hasAudio: true,
  talking: false,
  gain: 1,
});

/** Players from a compact map of id → distance (m, or null when unknown). */
const players = (distances: Record<string, number | null>) =>
  Object.entries(distances).map(([id, d]) => player(id, d));

describe('nearbyOrder', () => {
  it.each<[string, string[], Record<string, number | null>, boolean, string[]]>([
    ['a first list is nearest first', [], { a: 42, b: 3, c: 99 }, false, ['b', 'a', 'c']],
    ['unknown distances go last', [], { a: null, b: 80, c: 5 }, false, ['c', 'b', 'a']],
    ['a row 2 m nearer stays below', ['a', 'b'], { a: 12, b: 10 }, false, ['a', 'b']],
    ['a row exactly 3 m nearer stays below', ['a', 'b'], { a: 13, b: 10 }, false, ['a', 'b']],
    ['a row 4 m nearer moves up', ['a', 'b'], { a: 14, b: 10 }, false, ['b', 'a']],
    [
      'a row more than 3 m nearer than one two places up passes it',
      ['a', 'b', 'c'],
      { a: 10, b: 8, c: 6.5 },
      false,
      ['c', 'a', 'b'],
    ],
    ['equal distances keep their order', ['b', 'a'], { a: 10, b: 10 }, false, ['b', 'a']],
    ['a distance that becomes known moves up', ['a', 'u'], { a: 10, u: 2 }, false, ['u', 'a']],
    ['a player who left goes at once', ['a', 'b', 'c'], { a: 10, c: 30 }, false, ['a', 'c']],
    ['a newcomer enters at its place', ['a', 'c'], { a: 10, c: 30, n: 20 }, false, ['a', 'n', 'c']],
    ['a newcomer without distance goes last', ['a'], { n: null, a: 10 }, false, ['a', 'n']],
    ['two newcomers in their order', ['a'], { a: 50, m: 30, n: 10 }, false, ['n', 'm', 'a']],
    ['held rows keep their places', ['a', 'b', 'c'], { a: 40, b: 20, c: 5 }, true, ['a', 'b', 'c']],
    ['held, a player who left goes', ['a', 'b', 'c'], { a: 40, c: 5 }, true, ['a', 'c']],
    [
      'held, a newcomer enters by distance',
      ['a', 'b'],
      { a: 10, b: 40, n: 20 },
      true,
      ['a', 'n', 'b'],
    ],
    [
      'released, the order is nearest first',
      ['a', 'b', 'c'],
      { a: 40, b: 20, c: 5 },
      false,
      ['c', 'b', 'a'],
    ],
  ])('%s', (_name, previous, distances, hold, order) => {
    expect(nearbyOrder(previous, players(distances), hold)).toEqual(order);
  });

  const distance = fc.option(fc.double({ min: 0, max: 130, noNaN: true }), { nil: null });
  const world = fc.dictionary(fc.constantFrom('a', 'b', 'c', 'd', 'e', 'f'), distance);

  it('lists every player once, and none above one more than the margin nearer', () => {
    fc.assert(
      fc.property(fc.array(world, { minLength: 1, maxLength: 6 }), (frames) => {
        let order: string[] = [];
        for (const frame of frames) {
          order = nearbyOrder(order, players(frame), false);
          expect([...order].sort()).toEqual(Object.keys(frame).sort());
          const d = order.map((id) => frame[id] ?? Infinity);
          for (let i = 0; i < d.length; i++)
            for (let j = i + 1; j < d.length; j++)
              expect(d[i]! <= d[j]! + RESORT_MARGIN_M).toBe(true);
        }
      }),
    );
  });

  it('changes nothing when the same frame comes again', () => {
    fc.assert(
      fc.property(fc.array(world, { minLength: 1, maxLength: 4 }), fc.boolean(), (frames, hold) => {
        let order: string[] = [];
        for (const frame of frames) order = nearbyOrder(order, players(frame), hold);
        const last = players(frames.at(-1)!);
        expect(nearbyOrder(order, last, hold)).toEqual(order);
      }),
    );
  });
});
