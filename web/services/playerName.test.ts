import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { nameKey, normaliseName } from './playerName';

describe('normaliseName', () => {
  it.each<[string, string | null | undefined, string]>([
    ['a plain name', 'Aldric', 'Aldric'],
    ['surrounding blanks', '  Aldric \t', 'Aldric'],
    ['a zero-width space inside', 'Al\u200Bdric', 'Aldric'],
    ['a right-to-left override reversing the letters', '\u202Ecirdl\u200BA', 'cirdlA'],
    ['fullwidth letters', 'Ａｌｄｒｉｃ', 'Aldric'],
    ['isolates and directional marks', '\u200EAld\u2066ric\u2069\u200F\u061C', 'Aldric'],
    ['joiners, word joiner, invisible operators', 'A\u200Cl\u200Dd\u2060r\u2062ic', 'Aldric'],
    ['soft hyphen, grapheme joiner, byte order mark', 'Al\u00ADd\u034Fric\uFEFF', 'Aldric'],
    ['variation selectors', 'Ald\uFE0Fric\u{E0100}', 'Aldric'],
    ['tag characters', 'Aldric\u{E0001}\u{E0041}\u{E007F}', 'Aldric'],
    ['a control character', 'Al\u0007dr\u007Fic', 'Aldric'],
    ['line breaks and wide spaces between words', 'Al\n\u00A0\u3000 dric', 'Al dric'],
    ['a combining mark joined once the zero-width space goes', 'Ju\u200B\u0308rgen', 'Jürgen'],
    ['a decomposed umlaut', 'Ju\u0308rgen', 'Jürgen'],
    ['only invisible characters', '\u200B\u200D\u2060\uFEFF\u202E', ''],
    ['only Hangul fillers', '\u115F\u1160\u3164\uFFA0', ''],
    ['only a Mongolian vowel separator and a blank Braille pattern', '\u180E\u2800', ''],
    ['only blanks', ' \t\n ', ''],
    ['empty', '', ''],
    ['missing', undefined, ''],
    ['null', null, ''],
  ])('%s', (_what, raw, shown) => {
    expect(normaliseName(raw)).toBe(shown);
  });

  it.each(['Jürgen', '李雷', 'Þór Ævarsson', 'Олег', 'محمد', 'Rex 🦖', 'Ana-María O’Neil'])(
    'leaves the real name %s as it is',
    (name) => {
      expect(normaliseName(name)).toBe(name);
    },
  );

  it('gives every spelling of one look the same key, ignoring case', () => {
    const spellings = ['Aldric', 'ALDRIC', ' al\u200Bdric ', 'Ａｌｄｒｉｃ', 'Ald\u2066ric\u2069'];
    expect(new Set(spellings.map(nameKey))).toEqual(new Set(['aldric']));
    expect(nameKey('Aldrik')).not.toBe(nameKey('Aldric'));
  });

  it('is the same file the dev backend takes names with', () => {
    const read = (path: string) => readFileSync(new URL(path, import.meta.url), 'utf8');
    expect(read('../../devstack/src/store/playerName.ts')).toBe(read('./playerName.ts'));
  });
});
