/**
 * The world stream reader. One long-lived GET of "/world/stream", parsed as server-sent
 * events, reconnecting after 1, 2, 4 and then every 8 seconds. A refused token (401) ends it:
 * retrying cannot help, the owner signs the user out. A connection that delivers nothing, not
 * even the backend's keep-alive comments, for `STALL_MS` is taken as dead (a machine woken from
 * sleep, a silently dropped route) and reconnected.
 */
import { apiBaseUrl } from '../deployment';
import { ClientError, toError } from './errors';
import { getStoredToken } from './token';
import type { WorldFrame } from './world';
import { WorldStreamParser } from './worldStreamParser';

export type WorldStreamStatus = 'connecting' | 'reconnecting' | 'open';

export interface WorldStreamHandlers {
  onFrame(frame: WorldFrame): void;
  onStatus?(status: WorldStreamStatus): void;
  onError?(error: Error): void;
  /** The backend refused the token (401); the loop has ended. */
  onUnauthorized?(): void;
}

export interface WorldStreamOptions {
  /** Backend base URL; `apiBaseUrl` of the deployment settings unless given (tests, benches). */
  baseUrl?: string;
}

export const HTTP_ERROR_PREFIX = 'world stream HTTP ';
/**
 * Longest silence of an open stream before it is taken as dead. The backend writes frames at
 * 10 Hz and a ":" comment every 15 s even when idle, so this leaves room for one late comment.
 */
export const STALL_MS = 20_000;

class UnauthorizedError extends Error {}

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
  /** Set when the watchdog aborted the current read. */
  let stalled = false;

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
      const message = HTTP_ERROR_PREFIX + response.status;
      throw response.status === 401 ? new UnauthorizedError(message) : new Error(message);
    }
    if (stopped) return;
    status('open');
    failures = 0;
    const reader = response.body.getReader();
    const parser = new WorldStreamParser(frame);
    const watchdog = stallWatchdog(() => {
      stalled = true;
      controller?.abort();
    });
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done || stopped) return;
        watchdog.fed();
        parser.pushBytes(value);
      }
    } finally {
      watchdog.stop();
    }
  }

  async function run(): Promise<void> {
    while (!stopped) {
      status(failures === 0 ? 'connecting' : 'reconnecting');
      const token = getStoredToken();
      if (!token) {
        fail(new ClientError('NOT_LOGGED_IN'));
        return;
      }
      stalled = false;
      try {
        await readOnce(token);
      } catch (e) {
        fail(stalled ? new ClientError('WORLD_STREAM_STALLED') : e);
        if (e instanceof UnauthorizedError) {
          if (!stopped) call(() => handlers.onUnauthorized?.());
          return;
        }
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

/**
 * Calls `onStall` once the stream has been silent for `STALL_MS`. One timer, re-armed for the
 * rest of the window when it fires early; checked against the wall clock, so after the process
 * was suspended a connection that died meanwhile is dropped as soon as the page runs again.
 */
function stallWatchdog(onStall: () => void) {
  let lastData = Date.now();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const arm = (ms: number) => {
    timer = setTimeout(check, ms);
  };
  function check(): void {
    const silent = Date.now() - lastData;
    if (silent >= STALL_MS) onStall();
    else arm(STALL_MS - silent);
  }
  arm(STALL_MS);
  return {
    fed: () => {
      lastData = Date.now();
    },
    stop: () => clearTimeout(timer),
  };
}

function call(fn: () => void): void {
  try {
    fn();
  } catch {
    // an owner's status or error handler cannot break the loop
  }
}
