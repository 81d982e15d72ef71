import { describe, expect, it } from 'vitest';
import type { NearbyPlayer } from '../voice';
import { heardText, hearersText, sortedByDistance } from './presence';

describe('hearersText', () => {
  it.each([
    [0, 'Niemand in Hörweite'],
    [1, 'Hörbar für 1 Spieler'],
    [2, 'Hörbar für 2 Spieler'],
    [17, 'Hörbar für 17 Spieler'],
  ])('%i → %s', (count, text) => expect(hearersText(count)).toBe(text));

  it('says the microphone rests while nobody is in reach', () => {
    expect(hearersText(0, true)).toBe('Mikrofon ruht – niemand in Hörweite');
  });
});

describe('heardText', () => {
  it.each([
    [0, 1, 'nicht hörbar'],
    [0.8, 0, 'nicht hörbar'],
    [0.4, 1, 'hörbar 40%'],
    [0.4, 1.5, 'hörbar 60%'],
    [1.5, 1.5, 'hörbar 225%'],
    [0.001, 1, 'hörbar 1%'],
    [Number.NaN, 1, 'nicht hörbar'],
  ])('gain %f × master %f → %s', (gain, master, text) =>
    expect(heardText(gain, master)).toBe(text),
  );
});

describe('sortedByDistance', () => {
  const player = (steamId: string, distM: number | null): NearbyPlayer => ({
    steamId,
    name: null,
    distM,
    volume: 1,
    hasAudio: true,
    talking: false,
    gain: 1,
  });

  it.each<[string, [string, number | null][], string[]]>([
    [
      'nearest first',
      [
        ['a', 42],
        ['b', 3],
        ['c', 99],
      ],
      ['b', 'a', 'c'],
    ],
    [
      'unknown distance last',
      [
        ['a', null],
        ['b', 80],
        ['c', 5],
      ],
      ['c', 'b', 'a'],
    ],
    [
      'ties keep their order',
      [
        ['a', 10],
        ['b', 10],
        ['c', null],
        ['d', null],
      ],
      ['a', 'b', 'c', 'd'],
    ],
    ['empty', [], []],
  ])('%s', (_name, rows, order) => {
    const list = rows.map(([id, d]) => player(id, d));
    expect(sortedByDistance(list).map((p) => p.steamId)).toEqual(order);
  });
});
