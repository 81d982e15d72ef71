import { afterEach, describe, expect, it, vi } from 'vitest';
import { REST_AFTER_MS, SharedAudioContext } from './sharedAudioContext';

class Context {
  realCloses = 0;
  /** Every resume and suspend asked for, in order. */
  readonly asked: string[] = [];
  async close(): Promise<void> {
    this.realCloses++;
  }
  async resume(): Promise<void> {
    this.asked.push('resume');
  }
  async suspend(): Promise<void> {
    this.asked.push('suspend');
  }
}

function shared() {
  const made: Context[] = [];
  const pool = new SharedAudioContext(() => {
    const ctx = new Context();
    made.push(ctx);
    return ctx as unknown as AudioContext;
  });
  return { pool, made };
}

describe('SharedAudioContext', () => {
  it('hands every user the same context and closes it when the last one gives it back', async () => {
    const { pool, made } = shared();
    const call = pool.acquire();
    const meter = pool.acquire();
    expect(meter).toBe(call);
    await call.close();
    expect(made[0]!.realCloses).toBe(0);
    expect(pool.users).toBe(1);
    await meter.close();
    expect(made[0]!.realCloses).toBe(1);
    expect(pool.users).toBe(0);
  });

  it('makes a new context after the old one closed, and a stale close does nothing to it', async () => {
    const { pool, made } = shared();
    const first = pool.acquire();
    await first.close();
    const second = pool.acquire();
    expect(made).toHaveLength(2);
    expect(second).not.toBe(first);
    await first.close();
    expect(pool.users).toBe(1);
    expect(made[1]!.realCloses).toBe(0);
  });
});

describe('SharedAudioContext rest', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('suspends only after every user has rested a while, and resumes at once for any', async () => {
    vi.useFakeTimers();
    const { pool, made } = shared();
    const call = pool.acquire();
    const cue = pool.acquire();
    const asked = made[0]!.asked;
    asked.length = 0;

    pool.rest(call, true);
    vi.advanceTimersByTime(REST_AFTER_MS * 10);
    expect(asked).not.toContain('suspend'); // the cue still plays

    await cue.close();
    vi.advanceTimersByTime(REST_AFTER_MS - 1);
    expect(asked).not.toContain('suspend');
    vi.advanceTimersByTime(1);
    expect(asked.at(-1)).toBe('suspend');

    const again = pool.acquire(); // a new cue resumes it
    expect(asked.at(-1)).toBe('resume');
    await again.close();
    pool.rest(call, false); // needed again before the pending rest came due
    expect(asked.at(-1)).toBe('resume');
    vi.advanceTimersByTime(REST_AFTER_MS * 10);
    expect(asked.filter((a) => a === 'suspend')).toHaveLength(1);
  });

  it('ignores a stale context and forgets a pending rest when the context closes', async () => {
    vi.useFakeTimers();
    const { pool, made } = shared();
    const first = pool.acquire();
    pool.rest(first, true);
    await first.close();
    const second = pool.acquire();
    pool.rest(first, true);
    vi.advanceTimersByTime(REST_AFTER_MS * 10);
    expect(made[0]!.asked).not.toContain('suspend');
    expect(made[1]!.asked).not.toContain('suspend');
    expect(second).toBe(made[1]);
  });
});
