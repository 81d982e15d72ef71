/**
 * A real HTTP server on 127.0.0.1 (random port) whose answers a test scripts one request at a
 * time: status, bytes split anywhere, a dropped connection, an answer that never comes.
 */
import {
  type IncomingHttpHeaders,
  type IncomingMessage,
  type ServerResponse,
  createServer,
} from 'node:http';
import type { AddressInfo } from 'node:net';
import { setTimeout as realDelay } from 'node:timers/promises';

export type Script = (req: IncomingMessage, res: ServerResponse) => void | Promise<void>;

export interface RecordedRequest {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
}

export class ScriptedServer {
  readonly requests: RecordedRequest[] = [];
  private readonly scripts: Script[] = [];
  /** Used when no script is queued. */
  fallback: Script = (_req, res) => {
    res.writeHead(500);
    res.end();
  };
  private readonly server = createServer((req, res) => {
    this.requests.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers });
    const script = this.scripts.shift() ?? this.fallback;
    void Promise.resolve(script(req, res)).catch(() => res.destroy());
  });
  baseUrl = '';

  async start(): Promise<this> {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.baseUrl = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
    return this;
  }

  enqueue(...scripts: Script[]): void {
    this.scripts.push(...scripts);
  }

  async close(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }
}

export interface StreamOptions {
  status?: number;
  /** Real milliseconds between two writes, so that the client reads them apart. */
  gapMs?: number;
  /** After the last chunk: end the body, drop the connection, or keep it open. */
  then?: 'end' | 'drop' | 'hold';
}

/** Answers with the given chunks as an event stream. */
export function stream(chunks: (Uint8Array | string)[], options: StreamOptions = {}): Script {
  const { status = 200, gapMs = 3, then = 'end' } = options;
  return async (_req, res) => {
    res.writeHead(status, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
    res.flushHeaders();
    for (const chunk of chunks) {
      if (res.destroyed) return;
      await realDelay(gapMs);
      res.write(chunk);
    }
    await realDelay(gapMs);
    if (then === 'end') res.end();
    else if (then === 'drop') res.socket?.destroy();
  };
}

/** Answers with a plain status and body. */
export function status(code: number, body = ''): Script {
  return (_req, res) => {
    res.writeHead(code, { 'Content-Type': 'application/json' });
    res.end(body);
  };
}

/** Never answers (the headers never come). */
export const silent: Script = () => undefined;

/** Splits bytes at the given offsets. */
export function splitBytes(bytes: Uint8Array, cuts: number[]): Uint8Array[] {
  const points = [...new Set(cuts.map((c) => c % (bytes.length + 1)))].sort((a, b) => a - b);
  const out: Uint8Array[] = [];
  let start = 0;
  for (const p of points) {
    if (p > start) out.push(bytes.subarray(start, p));
    start = Math.max(start, p);
  }
  if (start < bytes.length) out.push(bytes.subarray(start));
  return out;
}

/** Waits in real time until `condition` holds (fake timers do not touch this clock). */
export async function until(condition: () => boolean, timeoutMs = 3000): Promise<void> {
  const started = process.hrtime.bigint();
  while (!condition()) {
    if (Number(process.hrtime.bigint() - started) / 1e6 > timeoutMs) {
      throw new Error('condition not met in time');
    }
    await realDelay(2);
  }
}

/** Lets real I/O run for a while. */
export const settleIo = (ms = 30) => realDelay(ms);
