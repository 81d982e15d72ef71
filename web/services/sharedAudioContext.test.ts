import { describe, expect, it } from 'vitest';
import { SharedAudioContext } from './sharedAudioContext';

class Context {
  realCloses = 0;
  async close(): Promise<void> {
    this.realCloses++;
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
