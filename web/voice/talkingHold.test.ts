import { describe, expect, it } from 'vitest';
import { TALKING_HOLD_MS, TALKING_LEVEL, TalkingHold, TalkingVoices } from './talkingHold';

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

describe('TalkingVoices', () => {
  it('reports a change only when the set of talking players changes', () => {
    const voices = new TalkingVoices();
    const steps: [Record<string, number | null>, number, boolean, string[]][] = [
      [{ a: 0, b: 0 }, 0, false, []],
      [{ a: LOUD, b: 0 }, 25, true, ['a']],
      [{ a: LOUD, b: 0 }, 50, false, ['a']],
      // out of range: never talking, however loud
      [{ a: 0, b: null }, 75, false, ['a']],
      [{ a: 0, b: LOUD }, 100, true, ['a', 'b']],
      [{ a: 0, b: 0 }, 401, true, []],
      // a voice that went away is forgotten
      [{ b: LOUD }, 425, true, ['b']],
      [{ a: 0 }, 450, true, []],
    ];
    for (const [levels, at, changed, talking] of steps) {
      expect(voices.update(new Map(Object.entries(levels)), at)).toBe(changed);
      expect(['a', 'b'].filter((id) => voices.has(id))).toEqual(talking);
    }
  });
});
