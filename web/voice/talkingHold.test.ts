import { describe, expect, it } from 'vitest';
import {
  TALKING_HOLD_MS,
  TALKING_LEVEL,
  TalkingHold,
  lastLoudAfter,
  talkingAt,
} from './talkingHold';

const LOUD = 0.3;

describe('TalkingHold', () => {
  it.each<[string, [number, number][], boolean[]]>([
    [
      'silence never talks',
      [
        [0, 0],
        [0, 100],
        [0.01, 200],
      ],
      [false, false, false],
    ],
    [
      'the first loud reading talks at once',
      [
        [0, 0],
        [LOUD, 25],
      ],
      [false, true],
    ],
    ['exactly the threshold is not loud', [[TALKING_LEVEL, 0]], [false]],
    [
      'gaps shorter than the hold keep talking',
      [
        [LOUD, 0],
        [0, 150],
        [0, TALKING_HOLD_MS],
        [LOUD, 350],
        [0, 600],
      ],
      [true, true, true, true, true],
    ],
    [
      'off once the hold has passed without a loud reading',
      [
        [LOUD, 0],
        [0, 200],
        [0, TALKING_HOLD_MS + 1],
        [0, 1000],
      ],
      [true, true, false, false],
    ],
  ])('%s', (_name, readings, expected) => {
    const hold = new TalkingHold();
    expect(readings.map(([level, at]) => hold.update(level, at))).toEqual(expected);
  });
});

describe('the hold as pure functions (the voice meter runs them per quantum)', () => {
  it.each<[string, number, number, number, number, boolean]>([
    // name, level, at, last loud before, last loud after, talking at `at`
    ['a loud reading marks now', LOUD, 500, -Infinity, 500, true],
    ['a quiet one keeps the last mark', 0, 500, 300, 300, true],
    ['the hold ends exactly after its time', 0, 300 + TALKING_HOLD_MS + 1, 300, 300, false],
    ['at the hold’s last millisecond still talking', 0, 300 + TALKING_HOLD_MS, 300, 300, true],
    ['never loud, never talking', 0, 0, -Infinity, -Infinity, false],
  ])('%s', (_name, level, at, before, after, talking) => {
    const last = lastLoudAfter(level, at, before);
    expect([last, talkingAt(last, at)]).toEqual([after, talking]);
  });
});
