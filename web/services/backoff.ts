/** Retrying with a growing wait, for connections that must come back by themselves. */

/** The wait before the next try after `failures` failed tries in a row: 1, 2, 4, then 8 s. */
export function backoffDelayMs(failures: number): number {
  return 1000 * 2 ** Math.min(Math.max(failures, 1) - 1, 3);
}

export interface Retrier {
  /** Stops at once: no further try starts; a try in flight sees `wanted()` turn false. */
  cancel(): void;
}

/**
 * Calls `attempt` after 1 s, and again after 2, 4 and then every 8 s for as long as it resolves
 * false (or rejects); it ends once a try resolves true. There is no upper limit. Plain timers:
 * a hidden page throttles them to about once a second, which these waits do not notice.
 */
export function retryWithBackoff(attempt: (wanted: () => boolean) => Promise<boolean>): Retrier {
  let cancelled = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let failures = 0;
  const wanted = () => !cancelled;

  const schedule = () => {
    failures += 1;
    timer = setTimeout(() => void run(), backoffDelayMs(failures));
  };
  const run = async () => {
    timer = undefined;
    if (cancelled) return;
    let done: boolean;
    try {
      done = await attempt(wanted);
    } catch {
      done = false;
    }
    if (!done && !cancelled) schedule();
  };

  schedule();
  return {
    cancel() {
      cancelled = true;
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    },
  };
}
