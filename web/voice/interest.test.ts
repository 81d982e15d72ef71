import { describe, expect, it } from 'vitest';
import type { WorldPosition } from '../services/world';
import { InterestSet } from './interest';

const local: WorldPosition = { x: 0, y: 0, z: 0 };
/** A position `m` metres along +x from the origin. */
const at = (m: number): WorldPosition => ({ x: m * 100, y: 0, z: 0 });
const one = (id: string, m: number) => new Map([[id, at(m)]]);

describe('InterestSet', () => {
  it('starts empty', () => {
    expect([...new InterestSet().members]).toEqual([]);
  });

  it('follows the enter/stay/leave walk of the Part', () => {
    const set = new InterestSet();
    expect([...set.update(local, one('a', 118))]).toEqual([]);
    expect([...set.update(local, one('a', 109))]).toEqual(['a']);
    expect([...set.update(local, one('a', 124))]).toEqual(['a']);
    expect([...set.update(local, one('a', 125.5))]).toEqual([]);
    expect([...set.update(local, one('a', 118))]).toEqual([]);
  });

  it('lets a player enter at exactly 110 m and keeps a member at exactly 125 m', () => {
    const set = new InterestSet();
    expect(set.update(local, one('a', 110)).has('a')).toBe(true);
    expect(set.update(local, one('a', 125)).has('a')).toBe(true);
    expect(set.update(local, one('a', 125.0001)).has('a')).toBe(false);
    expect(set.update(local, one('a', 110.0001)).has('a')).toBe(false);
  });

  it('empties without a local position, even with close players', () => {
    const set = new InterestSet();
    set.update(local, one('a', 5));
    expect([...set.update(undefined, one('a', 1))]).toEqual([]);
    expect(set.members.size).toBe(0);
    expect([...set.update(null, one('a', 1))]).toEqual([]);
  });

  it('drops a member that is missing from the next frame, whatever its last distance', () => {
    const set = new InterestSet();
    set.update(
      local,
      new Map([
        ['a', at(1)],
        ['b', at(2)],
      ]),
    );
    expect([...set.update(local, new Map([['b', at(2)]]))]).toEqual(['b']);
  });

  it('keeps the order of the frame', () => {
    const set = new InterestSet();
    const frame = new Map([
      ['z', at(50)],
      ['a', at(10)],
      ['m', at(200)],
      ['b', at(100)],
    ]);
    expect([...set.update(local, frame)]).toEqual(['z', 'a', 'b']);
    expect([...set.members]).toEqual(['z', 'a', 'b']);
  });

  it('hands out a copy; members is the set itself; clear empties it', () => {
    const set = new InterestSet();
    const copy = set.update(local, one('a', 1));
    copy.add('intruder');
    expect(set.members.has('intruder')).toBe(false);
    expect(set.members).toBe(set.active);
    set.update(local, new Map());
    expect(copy.has('a')).toBe(true);
    set.update(local, one('a', 1));
    set.clear();
    expect(set.members.size).toBe(0);
    // after clear a player at 118 m is a newcomer again and stays out
    expect(set.update(local, one('a', 118)).size).toBe(0);
  });

  it('counts the vertical axis like the others', () => {
    const set = new InterestSet();
    expect(set.update(local, new Map([['a', { x: 0, y: 11100, z: 0 }]])).size).toBe(0);
    expect(set.update(local, new Map([['a', { x: 0, y: 10900, z: 0 }]])).size).toBe(1);
  });
});
