import { describe, expect, it } from 'vitest';
import type { WorldPosition } from '../services/world';
import { FacingTracker } from './facing';

const m = (x: number, y: number, z: number): WorldPosition => ({
  x: x * 100,
  y: y * 100,
  z: z * 100,
});

describe('FacingTracker', () => {
  it('starts with heading +x, not ready, empty history', () => {
    const t = new FacingTracker();
    expect(t.facing).toEqual({ fx: 1, fz: 0 });
    expect(t.ready).toBe(false);
    expect(t.history).toEqual([]);
  });

  it('ignores 0.3 m of travel, then turns once the oldest sample in the window is 0.4 m away', () => {
    const t = new FacingTracker();
    t.update(m(0, 0, 0), 0);
    t.update(m(0, 0, 0.3), 100);
    expect(t.facing).toEqual({ fx: 1, fz: 0 });
    expect(t.ready).toBe(false);
    t.update(m(0, 0, 0.4), 200);
    expect(t.facing.fx).toBeCloseTo(0, 12);
    expect(t.facing.fz).toBeCloseTo(1, 12);
    expect(t.ready).toBe(true);
  });

  it('moving along +z turns the heading to (0, 1)', () => {
    const t = new FacingTracker();
    t.update(m(5, 0, 5), 0);
    t.update(m(5, 0, 7), 100);
    expect(t.facing).toEqual({ fx: 0, fz: 1 });
  });

  it('never changes the heading for vertical movement alone', () => {
    const t = new FacingTracker();
    t.update(m(0, 0, 0), 0);
    t.update(m(0, 50, 0), 100);
    expect(t.facing).toEqual({ fx: 1, fz: 0 });
    expect(t.ready).toBe(false);
    t.update(m(-3, 0, 0), 200);
    expect(t.facing).toEqual({ fx: -1, fz: 0 });
    t.update(m(-3, 90, 0), 300);
    t.update(m(-3, -90, 0), 1500);
    t.update(m(-3, 0, 0), 1600);
    expect(t.facing).toEqual({ fx: -1, fz: 0 });
    expect(t.ready).toBe(true);
  });

  it('drops samples older than 600 ms but always keeps the newest two', () => {
    const t = new FacingTracker();
    t.update(m(0, 0, 0), 0);
    t.update(m(0, 0, 0.1), 100);
    t.update(m(0, 0, 0.2), 600);
    expect(t.history.map((s) => s.t)).toEqual([0, 100, 600]); // 0 is not < 600 − 600
    t.update(m(0, 0, 0.3), 701);
    expect(t.history.map((s) => s.t)).toEqual([600, 701]);
    // one frame per second: the heading is the direction between the last two frames
    t.update(m(1, 0, 0.3), 5000);
    expect(t.history.map((s) => s.t)).toEqual([701, 5000]);
    expect(t.facing).toEqual({ fx: 1, fz: 0 });
    t.update(m(1, 0, -0.7), 9000);
    expect(t.facing).toEqual({ fx: 0, fz: -1 });
  });

  it('copies the position it records', () => {
    const t = new FacingTracker();
    const p = m(1, 2, 3);
    t.update(p, 0);
    p.x = 999;
    expect(t.history[0]!.p).toEqual(m(1, 2, 3));
  });

  it('uses performance.now() when no time is given', () => {
    const t = new FacingTracker();
    const before = performance.now();
    t.update(m(0, 0, 0));
    expect(t.history[0]!.t).toBeGreaterThanOrEqual(before);
  });

  it('does not change the tracker in toAudioRelative', () => {
    const t = new FacingTracker();
    t.toAudioRelative(m(0, 0, 0), m(0, 0, 10));
    expect(t.history).toEqual([]);
    expect(t.facing).toEqual({ fx: 1, fz: 0 });
  });
});
