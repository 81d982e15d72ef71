/**
 * One AudioContext for the whole client: the call, the microphone meter of the settings and the
 * test speaker would otherwise each run an audio thread and an output stream of their own. Each
 * user takes the context with `acquire` and gives it back by calling its `close()` as before; the
 * real close happens when the last user has given it back, and the next `acquire` makes a new one.
 */
export type CreateContext = () => AudioContext;

interface Lease {
  ctx: AudioContext;
  users: number;
}

export class SharedAudioContext {
  private lease: Lease | null = null;

  constructor(private readonly create: CreateContext) {}

  /** The shared context; its `close()` gives this use back. */
  acquire(): AudioContext {
    const lease = this.lease ?? this.open();
    lease.users++;
    return lease.ctx;
  }

  /** How many users hold the context now (0 when there is none). */
  get users(): number {
    return this.lease?.users ?? 0;
  }

  private open(): Lease {
    const ctx = this.create();
    const realClose = ctx.close.bind(ctx);
    const lease: Lease = { ctx, users: 0 };
    // An own property shadows the prototype's close: every user keeps calling close() once.
    ctx.close = async () => {
      if (this.lease !== lease) return;
      lease.users--;
      if (lease.users > 0) return;
      this.lease = null;
      await realClose();
    };
    this.lease = lease;
    return lease;
  }
}

/** The client's context: low latency, created on first use. */
export const sharedAudioContext = new SharedAudioContext(
  () => new AudioContext({ latencyHint: 'interactive' }),
);

export const acquireAudioContext = (): AudioContext => sharedAudioContext.acquire();
