import { describe, expect, it } from 'vitest';
import type { WorldPosition } from '../services/world';
import { countHearers } from './hearers';

/** A position `m` metres east of the origin (world units are centimetres). */
const at = (m: number): WorldPosition => ({ x: m * 100, y: 0, z: 0 });

describe('countHearers', () => {
  it.each<[string, Record<string, number>, string[], number]>([
    ['nobody else', { me: 0 }, [], 0],
    ['one in the room within range', { me: 0, a: 42 }, ['a'], 1],
    ['in range but not in the room', { me: 0, a: 42, b: 10 }, ['a'], 1],
    ['in the room but at 100 m or beyond', { me: 0, a: 100, b: 120 }, ['a', 'b'], 0],
    ['just inside the range', { me: 0, a: 99.9 }, ['a'], 1],
    ['several', { me: 50, a: 0, b: 149, c: 151 }, ['a', 'b', 'c'], 2],
    ['in the room without a position', { me: 0 }, ['a'], 0],
  ])('%s', (_name, metres, room, expected) => {
    const positions = new Map(Object.entries(metres).map(([id, m]) => [id, at(m)]));
    expect(countHearers('me', positions, new Set(room))).toBe(expected);
  });

  it('counts nobody while the local player has no position', () => {
    expect(countHearers('me', new Map([['a', at(1)]]), new Set(['a']))).toBe(0);
  });
});
