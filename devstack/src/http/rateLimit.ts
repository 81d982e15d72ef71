import type { IncomingMessage } from 'node:http';
import { HttpError } from './errors.js';

/** At most `burst` requests at once, refilled evenly over `perSeconds`; undefined = unlimited. */
export interface RateLimit {
  burst: number;
  perSeconds: number;
}

interface Bucket {
  level: number;
  atMs: number;
}

// Full buckets carry no information; they are dropped now and then so the map stays small.
const sweepEveryMs = 60_000;

/** A token bucket per key (the caller's address), in memory. */
export class RateLimiter {
  private readonly buckets = new Map<string, Bucket>();
  private lastSweepMs: number;

  constructor(
    private readonly limit: RateLimit | undefined,
    private readonly nowMs: () => number = () => performance.now(),
  ) {
    this.lastSweepMs = nowMs();
  }

  /** Takes one request from key's bucket: 0 when allowed, else the seconds until one is. */
  take(key: string): number {
    if (!this.limit) return 0;
    const now = this.nowMs();
    this.sweep(now);
    const bucket = this.refilled(this.buckets.get(key), now);
    this.buckets.set(key, bucket);
    if (bucket.level >= 1) {
      bucket.level -= 1;
      return 0;
    }
    return Math.max(1, Math.ceil((1 - bucket.level) / this.ratePerMs() / 1000));
  }

  private ratePerMs(): number {
    const { burst, perSeconds } = this.limit!;
    return burst / (perSeconds * 1000);
  }

  private refilled(bucket: Bucket | undefined, now: number): Bucket {
    const burst = this.limit!.burst;
    if (!bucket) return { level: burst, atMs: now };
    const level = Math.min(burst, bucket.level + (now - bucket.atMs) * this.ratePerMs());
    return { level, atMs: now };
  }

  private sweep(now: number): void {
    if (now - this.lastSweepMs < sweepEveryMs) return;
    this.lastSweepMs = now;
    for (const [key, bucket] of this.buckets) {
      if (this.refilled(bucket, now).level >= this.limit!.burst) this.buckets.delete(key);
    }
  }
}

/** The caller's address; IPv4 callers reached over an IPv6 socket count as their IPv4 address. */
export function callerAddress(req: IncomingMessage): string {
  const address = req.socket.remoteAddress ?? 'unknown';
  return address.startsWith('::ffff:') ? address.slice(7) : address;
}

/** Counts the request against the caller's bucket, or refuses it with 429 and Retry-After. */
export function requireWithinLimit(limiter: RateLimiter, req: IncomingMessage): void {
  const waitS = limiter.take(callerAddress(req));
  if (waitS === 0) return;
  throw new HttpError(429, `too many requests: try again in ${waitS} s`, {
    'Retry-After': String(waitS),
  });
}
