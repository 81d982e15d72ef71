/**
 * One AudioContext for the whole client: the call, the microphone meter of the settings and the
 * test speaker would otherwise each run an audio thread and an output stream of their own. Each
 * user takes the context with `acquire` and gives it back by calling its `close()` as before; the
 * real close happens when the last user has given it back, and the next `acquire` makes a new one.
 * A user with nothing to play or measure for a while says so with `rest`.
 */
export type CreateContext = () => AudioContext;

/** How long every user must rest before the context is suspended (ms). */
export const REST_AFTER_MS = 2000;

interface Lease {
  ctx: AudioContext;
  users: number;
  /** Users that need nothing of the context for now. */
  resting: number;
  restTimer: ReturnType<typeof setTimeout> | undefined;
}

export class SharedAudioContext {
  private lease: Lease | null = null;

  constructor(private readonly create: CreateContext) {}

  /** The shared context; its `close()` gives this use back. */
  acquire(): AudioContext {
    const lease = this.lease ?? this.open();
    lease.users++;
    this.planRest(lease);
    return lease.ctx;
  }

  /**
   * One user of `ctx` needs nothing of it for now (`resting`), or needs it again. Once every user
   * has rested for `REST_AFTER_MS`, the context is suspended: its audio thread and output stream
   * stop costing anything. A user that needs it again resumes it at once. Each user that rested
   * must say it no longer does before it gives the context back.
   */
  rest(ctx: AudioContext, resting: boolean): void {
    const lease = this.lease;
    if (!lease || lease.ctx !== ctx) return;
    lease.resting = Math.max(0, lease.resting + (resting ? 1 : -1));
    this.planRest(lease);
  }

  /** How many users hold the context now (0 when there is none). */
  get users(): number {
    return this.lease?.users ?? 0;
  }

  private open(): Lease {
    const ctx = this.create();
    const realClose = ctx.close.bind(ctx);
    const lease: Lease = { ctx, users: 0, resting: 0, restTimer: undefined };
    // An own property shadows the prototype's close: every user keeps calling close() once.
    ctx.close = async () => {
      if (this.lease !== lease) return;
      lease.users--;
      if (lease.users > 0) return this.planRest(lease);
      clearTimeout(lease.restTimer);
      this.lease = null;
      await realClose();
    };
    this.lease = lease;
    return lease;
  }

  /** Suspends the context a while after every user rests; otherwise keeps it running. */
  private planRest(lease: Lease): void {
    clearTimeout(lease.restTimer);
    lease.restTimer = undefined;
    if (lease.resting < lease.users) {
      void lease.ctx.resume().catch(() => undefined);
      return;
    }
    lease.restTimer = setTimeout(() => {
      lease.restTimer = undefined;
      if (this.lease === lease) void lease.ctx.suspend().catch(() => undefined);
    }, REST_AFTER_MS);
  }
}

/** The client's context: low latency, created on first use. */
export const sharedAudioContext = new SharedAudioContext(
  () => new AudioContext({ latencyHint: 'interactive' }),
);

export const acquireAudioContext = (): AudioContext => sharedAudioContext.acquire();
