import { describe, expect, it } from 'vitest';
import { normaliseName } from './playerName';
import { distinctNames } from './shownNames';

const A = '76561198000001234';
const B = '76561198000005678';
const C = '76561198000009999';

/** The shown names of players given as [id, name as sent], through the same normalising. */
function shown(players: [string, string?][], onScreen = players.map(([id]) => id)) {
  const names = new Map<string, string>();
  for (const [id, raw] of players) {
    const name = normaliseName(raw);
    if (name) names.set(id, name);
  }
  return Object.fromEntries(distinctNames(onScreen, names));
}

describe('distinctNames', () => {
  it.each<[string, [string, string?][], Record<string, string>]>([
    [
      'different names stay as they are',
      [
        [A, 'Jürgen'],
        [B, '李雷'],
        [C, 'Aldric'],
      ],
      { [A]: 'Jürgen', [B]: '李雷', [C]: 'Aldric' },
    ],
    [
      'a zero-width spoof: both marked, the reversed one reads as what it is',
      [
        [A, 'Aldric'],
        [B, 'Al\u200Bdric'],
        [C, '\u202Ecirdl\u200BA'],
      ],
      { [A]: 'Aldric (…1234)', [B]: 'Aldric (…5678)', [C]: 'cirdlA' },
    ],
    [
      'a fullwidth spoof',
      [
        [A, 'Aldric'],
        [B, 'Ａｌｄｒｉｃ'],
      ],
      { [A]: 'Aldric (…1234)', [B]: 'Aldric (…5678)' },
    ],
    [
      'three players, names differing only in case, each keeping its own spelling',
      [
        [A, 'Aldric'],
        [B, 'ALDRIC'],
        [C, 'aldric'],
      ],
      { [A]: 'Aldric (…1234)', [B]: 'ALDRIC (…5678)', [C]: 'aldric (…9999)' },
    ],
    [
      'ids with the same ending: the whole id',
      [
        ['x001234', 'Aldric'],
        ['y001234', 'Aldric'],
      ],
      { x001234: 'Aldric (x001234)', y001234: 'Aldric (y001234)' },
    ],
    [
      'a name made to look like a marked name: the whole id for both',
      [
        [A, 'Aldric'],
        [B, 'Aldric'],
        [C, 'Aldric (…1234)'],
      ],
      { [A]: `Aldric (${A})`, [B]: 'Aldric (…5678)', [C]: `Aldric (...1234) (${C})` },
    ],
    [
      'a name made to look like the id label of a player without a name',
      [
        ['76561198000123456', '\u200B'],
        [B, '…123456'],
      ],
      { [B]: '...123456 (…5678)' },
    ],
    [
      'players without a usable name are left to their id label',
      [
        [A, '\u200B\u202E'],
        [B, undefined],
        [C, 'Aldric'],
      ],
      { [C]: 'Aldric' },
    ],
  ])('%s', (_what, players, names) => {
    expect(shown(players)).toEqual(names);
  });

  it('counts only the players on screen', () => {
    const players: [string, string][] = [
      [A, 'Aldric'],
      [B, 'Al\u200Bdric'],
    ];
    expect(shown(players, [A])).toEqual({ [A]: 'Aldric' });
  });
});
