import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backoffDelayMs, retryWithBackoff } from './backoff';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('retryWithBackoff', () => {
  it('waits 1, 2, 4, then every 8 s', () => {
    expect([1, 2, 3, 4, 5, 40].map(backoffDelayMs)).toEqual([1000, 2000, 4000, 8000, 8000, 8000]);
  });

  it('tries until a try reports done; a rejecting try counts as failed', async () => {
    const results = [false, 'throw', false, true];
    const at: number[] = [];
    const attempt = vi.fn(async () => {
      at.push(Date.now());
      const next = results.shift();
      if (next === 'throw') throw new Error('down');
      return next as boolean;
    });
    const start = Date.now();
    retryWithBackoff(attempt);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(at.map((t) => t - start)).toEqual([1000, 3000, 7000, 15000]);
  });

  it('cancel stops before the next try and tells a try in flight', async () => {
    let wanted: (() => boolean) | null = null;
    const attempt = vi.fn(async (w: () => boolean) => {
      wanted = w;
      return false;
    });
    const retrier = retryWithBackoff(attempt);
    await vi.advanceTimersByTimeAsync(1000);
    expect(wanted!()).toBe(true);
    retrier.cancel();
    expect(wanted!()).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(attempt).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
