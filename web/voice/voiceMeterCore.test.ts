import { describe, expect, it } from 'vitest';
import { RENDER_QUANTUM } from '../services/levelWindow';
import { TALKING_HOLD_MS, TALKING_LEVEL } from './talkingHold';
import {
  LEVELS_POST_MS,
  VoiceMeterCore,
  heardInput,
  talkingMessage,
  talkingOn,
  talkingSlot,
  voiceInput,
  type MeterMessage,
} from './voiceMeterCore';

const SLOTS = 3;
/** One render quantum at 48 kHz, in ms. */
const QUANTUM_MS = (RENDER_QUANTUM * 1000) / 48000;
const LOUD = 0.3;

/** Inputs of one quantum: `voices[slot]` is its sample value, null for an unconnected input. */
function inputs(voices: (number | null)[], heard: (number | null)[] = []): Float32Array[][] {
  const all: Float32Array[][] = [];
  for (let slot = 0; slot < SLOTS; slot++) {
    const channel = (v: number | null | undefined) =>
      v === null || v === undefined ? [] : [new Float32Array(RENDER_QUANTUM).fill(v)];
    all[voiceInput(slot)] = channel(voices[slot]);
    all[heardInput(slot)] = channel(heard[slot]);
  }
  return all;
}

function meter() {
  const posted: MeterMessage[] = [];
  const core = new VoiceMeterCore(SLOTS, (m) =>
    posted.push(m instanceof Float32Array ? ([...m] as unknown as Float32Array) : m),
  );
  const talking = () =>
    posted
      .filter((m): m is number => typeof m === 'number')
      .map((m) => `${talkingSlot(m)}${talkingOn(m) ? '+' : '-'}`);
  return { core, posted, talking };
}

describe('talking messages', () => {
  it.each([
    [0, true],
    [0, false],
    [15, true],
    [15, false],
  ])('carry slot %i and %s in one number', (slot, on) => {
    const m = talkingMessage(slot, on);
    expect([talkingSlot(m), talkingOn(m)]).toEqual([slot, on]);
  });
});

describe('VoiceMeterCore talking', () => {
  it.each<[string, [number, (number | null)[]][], string[]]>([
    [
      'silence and unconnected inputs post nothing',
      [
        [0, [0, null, 0.01]],
        [50, [0, null, 0]],
      ],
      [],
    ],
    ['exactly the threshold is not loud', [[0, [TALKING_LEVEL, null, null]]], []],
    ['the first loud quantum posts at once', [[0, [0, LOUD, null]]], ['1+']],
    [
      'gaps within the hold post nothing more',
      [
        [0, [LOUD]],
        [100, [0]],
        [TALKING_HOLD_MS, [0]],
        [350, [LOUD]],
        [600, [0]],
      ],
      ['0+'],
    ],
    [
      'off once the hold passed, also for an input that went',
      [
        [0, [LOUD, LOUD]],
        [200, [0, null]],
        [TALKING_HOLD_MS + 1, [0, null]],
      ],
      ['0+', '1+', '0-', '1-'],
    ],
  ])('%s', (_name, quanta, expected) => {
    const { core, talking } = meter();
    for (const [at, voices] of quanta) core.process(inputs(voices), at);
    expect(talking()).toEqual(expected);
  });

  it('forgets a slot handed to another voice: an off now, no hold carried over', () => {
    const { core, talking } = meter();
    core.process(inputs([LOUD]), 0);
    expect(core.command(0)).toBe(true);
    core.process(inputs([0]), QUANTUM_MS);
    core.command(0);
    expect(talking()).toEqual(['0+', '0-']);
  });

  it('stops for good on "stop"', () => {
    expect(meter().core.command('stop')).toBe(false);
  });
});

describe('VoiceMeterCore levels', () => {
  it('posts the loudest heard sample per slot every period, only while on and only on change', () => {
    const { core, posted } = meter();
    const run = (from: number, ms: number, heard: (number | null)[]) => {
      for (let at = from; at < from + ms; at += QUANTUM_MS) core.process(inputs([], heard), at);
    };
    run(0, LEVELS_POST_MS * 2, [0.5, 0.1, null]);
    expect(posted).toEqual([]);
    core.command('levels-on');
    run(LEVELS_POST_MS * 2, LEVELS_POST_MS * 3, [-0.5, 0.1, null]);
    // the first quantum posts at once; then one post per period, as long as something changes
    expect(posted.map((m) => [...(m as Float32Array)])).toEqual([[0.5, expect.closeTo(0.1, 6), 0]]);
    run(LEVELS_POST_MS * 5, LEVELS_POST_MS * 2, [0, 0.1, null]);
    expect(posted).toHaveLength(2);
    expect([...(posted[1] as Float32Array)]).toEqual([0, expect.closeTo(0.1, 6), 0]);
    core.command('levels-off');
    run(LEVELS_POST_MS * 7, LEVELS_POST_MS * 2, [0.9, 0.9, 0.9]);
    expect(posted).toHaveLength(2);
  });
});
