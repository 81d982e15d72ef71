import { describe, expect, it } from 'vitest';
import type { WorldPosition } from '../services/world';
import { MicAudience } from './micAudience';
import type { TalkRange } from './whisperRange';

const metres = (x: number): WorldPosition => ({ x: x * 100, y: 0, z: 0 });

/** An audience whose permission calls are kept, fed frames of players along +x. */
function audience() {
  const sent: string[][] = [];
  const subject = new MicAudience(() => ({
    setTrackSubscriptionPermissions(all, perms = []) {
      expect(all).toBe(false);
      sent.push(perms.map((p) => p.participantIdentity ?? '?').sort());
    },
  }));
  const frame = (players: Record<string, number>, interest: string[] = Object.keys(players)) => {
    const others = new Map(Object.entries(players).map(([id, x]) => [id, metres(x)] as const));
    subject.update(metres(0), others, new Set(interest));
  };
  return { subject, sent, frame, last: () => sent.at(-1) };
}

describe('MicAudience: who may receive the microphone', () => {
  it.each<[string, TalkRange, number, Record<string, number>, string[]]>([
    ['normal speech: the interest set', 'normal', 10, { a: 5, b: 20, c: 60 }, ['a', 'b', 'c']],
    ['a whisper: within 10 m only', 'whisper', 10, { a: 5, b: 20, c: 60 }, ['a']],
    ['the range edge counts as inside', 'whisper', 10, { a: 10, b: 10.01 }, ['a']],
    ['a range of 30 m', 'whisper', 30, { a: 29, b: 31 }, ['a']],
    ['a range below 3 m is 3 m', 'whisper', 1, { a: 3, b: 3.5 }, ['a']],
    ['a range above 30 m is 30 m', 'whisper', 80, { a: 30, b: 35 }, ['a']],
    ['nobody near', 'whisper', 10, { a: 40 }, []],
  ])('%s', (_name, range, rangeM, players, allowed) => {
    const { subject, frame, last } = audience();
    subject.setWhisperRange(rangeM);
    subject.setRange(range);
    frame(players);
    expect(last()).toEqual(allowed);
    expect([...subject.allowed].sort()).toEqual(allowed);
  });

  it('keeps a whisper listener up to 1.4 × the range and lets one in only within it', () => {
    const { subject, frame, last } = audience();
    subject.setRange('whisper');
    const steps: [number, string[]][] = [
      [12, []], // approaching: not yet
      [10, ['a']],
      [13.9, ['a']], // stays
      [14.1, []], // beyond 14 m: out
      [12, []], // and stays out until within 10 m again
    ];
    for (const [x, allowed] of steps) {
      frame({ a: x });
      expect([...subject.allowed], `at ${x} m`).toEqual(allowed);
    }
    expect(last()).toEqual([]);
  });

  it('follows every frame while whispering and is told only of changes', () => {
    const { subject, sent, frame } = audience();
    subject.setRange('whisper');
    frame({ a: 5, b: 50 });
    frame({ a: 5, b: 50 });
    frame({ a: 5, b: 8 });
    frame({ b: 8 }); // a left the frame
    expect(sent).toEqual([[], ['a'], ['a', 'b'], ['b']]);
  });

  it('switches the set at once both ways, and never lets a player outside the frame in', () => {
    const { subject, frame, last } = audience();
    frame({ a: 5, b: 20 }, ['a', 'b', 'ghost']);
    expect(last()).toEqual(['a', 'b', 'ghost']);
    subject.setRange('whisper');
    expect(last()).toEqual(['a']);
    subject.setRange('normal');
    expect(last()).toEqual(['a', 'b', 'ghost']);
  });

  it('tells the server on joining even when nothing changed, in the current range', () => {
    const { subject, sent } = audience();
    subject.setRange('whisper');
    subject.joined(new Set(['far']));
    subject.joined(new Set(['far']));
    expect(sent).toEqual([[], [], []]);
  });

  it('allows nobody when the local player has no position', () => {
    const { subject, last } = audience();
    subject.setRange('whisper');
    subject.update(null, new Map([['a', metres(1)]]), new Set());
    expect(last()).toEqual([]);
  });
});
