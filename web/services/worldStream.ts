/**
 * The world stream reader. One long-lived GET of "/world/stream", parsed as server-sent
 * events, reconnecting after 1, 2, 4 and then every 8 seconds.
 */
import { apiBaseUrl } from '../deployment';
import { toError } from './errors';
import { getStoredToken } from './token';
import type { WorldFrame } from './world';
import { WorldStreamParser } from './worldStreamParser';

export type WorldStreamStatus = 'connecting' | 'reconnecting' | 'open';

export interface WorldStreamHandlers {
  onFrame(frame: WorldFrame): void;
  onStatus?(status: WorldStreamStatus): void;
  onError?(error: Error): void;
}

export interface WorldStreamOptions {
  /** Backend base URL; `apiBaseUrl` of the deployment settings unless given (tests, benches). */
  baseUrl?: string;
}

export const NOT_LOGGED_IN = 'not logged in';
export const HTTP_ERROR_PREFIX = 'world stream HTTP ';

/** Wait before the next attempt after `failures` consecutive failures: 500 × 2^min(failures, 4). */
export function reconnectDelayMs(failures: number): number {
  return 500 * 2 ** Math.min(failures, 4);
}

/**
 * Starts the read loop at once and returns its stop function. After stop nothing more is
 * reported: no status, no error, no further attempt.
 */
export function openWorldStream(
  handlers: WorldStreamHandlers,
  options: WorldStreamOptions = {},
): () => void {
  const url = (options.baseUrl ?? apiBaseUrl) + '/world/stream';
  let stopped = false;
  let controller: AbortController | null = null;
  let wake: (() => void) | null = null;
  /** Attempts since the last successful open. */
  let failures = 0;

  const status = (s: WorldStreamStatus) => {
    if (!stopped) call(() => handlers.onStatus?.(s));
  };
  const fail = (e: unknown) => {
    if (!stopped) call(() => handlers.onError?.(toError(e)));
  };
  const frame = (f: WorldFrame) => {
    if (!stopped) handlers.onFrame(f);
  };

  function sleep(ms: number): Promise<void> {
    return new Promise((resolve) => {
      const timer = setTimeout(done, ms);
      function done() {
        clearTimeout(timer);
        wake = null;
        resolve();
      }
      wake = done;
    });
  }

  async function readOnce(token: string): Promise<void> {
    controller = new AbortController();
    const response = await fetch(url, {
      headers: { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' },
      signal: controller.signal,
    });
    if (!response.ok || !response.body) {
      response.body?.cancel().catch(() => undefined);
      throw new Error(HTTP_ERROR_PREFIX + response.status);
    }
    if (stopped) return;
    status('open');
    failures = 0;
    const reader = response.body.getReader();
    const parser = new WorldStreamParser(frame);
    for (;;) {
      const { done, value } = await reader.read();
      if (done || stopped) return;
      parser.pushBytes(value);
    }
  }

  async function run(): Promise<void> {
    while (!stopped) {
      status(failures === 0 ? 'connecting' : 'reconnecting');
      const token = getStoredToken();
      if (!token) {
        fail(new Error(NOT_LOGGED_IN));
        return;
      }
      try {
        await readOnce(token);
      } catch (e) {
        fail(e);
      }
      if (stopped) return;
      failures += 1;
      await sleep(reconnectDelayMs(failures));
    }
  }

  void run();

  return () => {
    if (stopped) return;
    stopped = true;
    controller?.abort();
    // A wait in progress ends now instead of running out; the loop then sees the flag.
    wake?.();
  };
}

function call(fn: () => void): void {
  try {
    fn();
  } catch {
    // an owner's status or error handler cannot break the loop
  }
}
