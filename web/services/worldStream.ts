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
  const loop = new ReadLoop(handlers, (options.baseUrl ?? apiBaseUrl) + '/world/stream');
  void loop.run();
  return () => loop.stop();
}

/** One reader: attempts, waits between them, and the stop that ends both. */
class ReadLoop {
  private stopped = false;
  private controller: AbortController | null = null;
  private wake: (() => void) | null = null;
  /** Attempts since the last successful open. */
  private failures = 0;
  /** Set when the watchdog aborted the current read. */
  private stalled = false;

  constructor(
    private readonly handlers: WorldStreamHandlers,
    private readonly url: string,
  ) {}

  async run(): Promise<void> {
    while (!this.stopped) {
      this.status(this.failures === 0 ? 'connecting' : 'reconnecting');
      const token = getStoredToken();
      if (!token) {
        this.fail(new ClientError('NOT_LOGGED_IN'));
        return;
      }
      this.stalled = false;
      try {
        await this.readOnce(token);
      } catch (e) {
        this.fail(this.stalled ? new ClientError('WORLD_STREAM_STALLED') : e);
        if (e instanceof UnauthorizedError) {
          if (!this.stopped) call(() => this.handlers.onUnauthorized?.());
          return;
        }
      }
      if (this.stopped) return;
      this.failures += 1;
      await this.sleep(reconnectDelayMs(this.failures));
    }
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.controller?.abort();
    // A wait in progress ends now instead of running out; the loop then sees the flag.
    this.wake?.();
  }

  private status(s: WorldStreamStatus): void {
    if (!this.stopped) call(() => this.handlers.onStatus?.(s));
  }

  private fail(e: unknown): void {
    if (!this.stopped) call(() => this.handlers.onError?.(toError(e)));
  }

  private readonly frame = (f: WorldFrame): void => {
    if (!this.stopped) this.handlers.onFrame(f);
  };

  private sleep(ms: number): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.wake = null;
        resolve();
      };
      const timer = setTimeout(done, ms);
      this.wake = done;
    });
  }

  private async readOnce(token: string): Promise<void> {
    const controller = new AbortController();
    this.controller = controller;
    const response = await fetch(this.url, {
      headers: { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' },
      signal: controller.signal,
    });
    if (!response.ok || !response.body) {
      response.body?.cancel().catch(() => undefined);
      const message = HTTP_ERROR_PREFIX + response.status;
      throw response.status === 401 ? new UnauthorizedError(message) : new Error(message);
    }
    if (this.stopped) return;
    this.status('open');
    this.failures = 0;
    await this.readBody(response.body.getReader());
  }

  private async readBody(reader: ReadableStreamDefaultReader<Uint8Array>): Promise<void> {
    const parser = new WorldStreamParser(this.frame);
    const watchdog = stallWatchdog(() => {
      this.stalled = true;
      this.controller?.abort();
    });
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done || this.stopped) return;
        watchdog.fed();
        parser.pushBytes(value);
      }
    } finally {
      watchdog.stop();
    }
  }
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
