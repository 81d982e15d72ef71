import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStorage } from './test-support/memoryStorage';
import {
  ScriptedServer,
  settleIo,
  silent,
  splitBytes,
  status,
  stream,
  until,
} from './test-support/scriptedServer';
import { setStoredToken } from './token';
import type { WorldFrame } from './world';
import { type WorldStreamStatus, openWorldStream, reconnectDelayMs } from './worldStream';

const encoder = new TextEncoder();
const frame = (id: string, name = 'Zoë 🦖 恐竜'): WorldFrame => ({
  players: [{ steam_id: id, position: { x: 100, y: -5, z: 3.5 }, name }],
});
const event = (f: WorldFrame, name = 'pos') => `event: ${name}\ndata: ${JSON.stringify(f)}\n\n`;

let server: ScriptedServer;
let stops: (() => void)[];

interface Log {
  frames: WorldFrame[];
  statuses: WorldStreamStatus[];
  errors: string[];
  /** Everything in order: "status open", "error …", "frame id". */
  all: string[];
}

function open(): Log & { stop: () => void } {
  const log: Log = { frames: [], statuses: [], errors: [], all: [] };
  const stop = openWorldStream(
    {
      onFrame: (f) => {
        log.frames.push(f);
        log.all.push(`frame ${f.players[0]?.steam_id}`);
      },
      onStatus: (s) => {
        log.statuses.push(s);
        log.all.push(`status ${s}`);
      },
      onError: (e) => {
        expect(e).toBeInstanceOf(Error);
        log.errors.push(e.message);
        log.all.push(`error ${e.message}`);
      },
    },
    { baseUrl: server.baseUrl },
  );
  stops.push(stop);
  return { ...log, stop };
}

beforeEach(async () => {
  vi.stubGlobal('localStorage', memoryStorage());
  setStoredToken('tok-1');
  server = await new ScriptedServer().start();
  stops = [];
});
afterEach(async () => {
  for (const stop of stops) stop();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  await server.close();
});

describe('request and reading', () => {
  it('sends GET /world/stream with the bearer token and Accept, and no content type', async () => {
    server.enqueue(stream([event(frame('a'))], { then: 'hold' }));
    const log = open();
    await until(() => log.frames.length === 1);
    const req = server.requests[0];
    expect(req!.method).toBe('GET');
    expect(req!.url).toBe('/world/stream');
    expect(req!.headers.authorization).toBe('Bearer tok-1');
    expect(req!.headers.accept).toBe('text/event-stream');
    expect(req!.headers['content-type']).toBeUndefined();
    expect(log.statuses).toEqual(['connecting', 'open']);
    expect(log.frames).toEqual([frame('a')]);
    expect(log.errors).toEqual([]);
  });

  it('decodes a character split across two chunks whole', async () => {
    const bytes = encoder.encode(event(frame('a', '🦖🦖')) + event(frame('b', 'ÆØÅ')));
    const emoji = bytes.indexOf(0xf0);
    const aring = bytes.lastIndexOf(0xc3);
    const chunks = splitBytes(bytes, [emoji + 1, emoji + 2, emoji + 7, aring + 1]);
    server.enqueue(stream(chunks, { then: 'hold' }));
    const log = open();
    await until(() => log.frames.length === 2);
    expect(log.frames).toEqual([frame('a', '🦖🦖'), frame('b', 'ÆØÅ')]);
  });

  it('one byte per write gives the same frames', async () => {
    const bytes = encoder.encode(`: hello\n${event(frame('a', 'ü'))}event: ping\ndata: {}\n\n`);
    server.enqueue(
      stream(
        Array.from(bytes, (b) => Uint8Array.of(b)),
        { gapMs: 0, then: 'hold' },
      ),
    );
    const log = open();
    await until(() => log.frames.length === 1);
    expect(log.frames).toEqual([frame('a', 'ü')]);
  });

  it('any chunking of the same bytes gives the same frames (property, over the network)', async () => {
    const frames = [
      frame('1', 'Ångström'),
      frame('2', '🦖 Rex'),
      frame('3', '恐竜'),
      frame('4', 'plain'),
    ];
    const bytes = encoder.encode(
      `: hi\r\n${event(frames[0]!, 'snapshot')}event: ping\ndata: {"players":[]}\n\n` +
        `data: ${JSON.stringify(frames[1])}\r\n\r\n${event(frames[2]!)}${event(frames[3]!, 'message')}`,
    );
    await fc.assert(
      fc.asyncProperty(fc.array(fc.nat(), { maxLength: 12 }), async (cuts) => {
        server.enqueue(stream(splitBytes(bytes, cuts), { gapMs: 1, then: 'hold' }));
        const log = open();
        await until(() => log.frames.length === 4);
        log.stop();
        expect(log.frames).toEqual(frames);
      }),
      { numRuns: 15 },
    );
  });

  it('skips garbage and goes on with the next event', async () => {
    const garbage = Uint8Array.from({ length: 300 }, (_, i) => (i * 97 + 13) % 256);
    server.enqueue(
      stream(
        [
          garbage,
          '\n\n',
          'event: pos\ndata: {not json}\n\n',
          'data: {"players": 5}\n\n',
          Uint8Array.of(0xff, 0xfe, 0x0a, 0x0a),
          event(frame('ok')),
        ],
        { then: 'hold' },
      ),
    );
    const log = open();
    await until(() => log.frames.length === 1);
    expect(log.frames).toEqual([frame('ok')]);
    expect(log.errors).toEqual([]);
  });

  it('an error inside onFrame does not break the stream', async () => {
    server.enqueue(stream([event(frame('a')), event(frame('b'))], { then: 'hold' }));
    const seen: string[] = [];
    stops.push(
      openWorldStream(
        {
          onFrame: (f) => {
            seen.push(f.players[0]!.steam_id);
            throw new Error('handler bug');
          },
        },
        { baseUrl: server.baseUrl },
      ),
    );
    await until(() => seen.length === 2);
    expect(seen).toEqual(['a', 'b']);
  });

  it('reads the token afresh at every attempt', async () => {
    server.enqueue(stream([event(frame('a'))]), stream([], { then: 'hold' }));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const log = open();
    await until(() => log.statuses.length === 2 && server.requests.length === 1);
    setStoredToken('tok-2');
    await settleIo();
    vi.advanceTimersByTime(1000);
    await until(() => server.requests.length === 2);
    expect(server.requests[1]!.headers.authorization).toBe('Bearer tok-2');
  });
});

describe('failures and reconnecting', () => {
  it('delays are 500 × 2^min(failures, 4) ms', () => {
    expect([1, 2, 3, 4, 5, 9].map(reconnectDelayMs)).toEqual([1000, 2000, 4000, 8000, 8000, 8000]);
  });

  it.each([
    [403, 'world stream HTTP 403'],
    [500, 'world stream HTTP 500'],
    [204, 'world stream HTTP 204'],
  ])('status %s fails with "%s" and is retried after 1 s', async (code, message) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(
      status(code, code === 204 ? '' : '{"error":"nope"}'),
      stream([], { then: 'hold' }),
    );
    const log = open();
    await until(() => log.errors.length === 1);
    expect(log.all).toEqual(['status connecting', `error ${message}`]);
    vi.advanceTimersByTime(999);
    await settleIo();
    expect(server.requests).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await until(() => log.statuses.includes('open'));
    expect(log.all.slice(2)).toEqual(['status reconnecting', 'status open']);
  });

  it('follows 1, 2, 4, 8, 8 s after consecutive failures; a successful open resets the count', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(
      status(500),
      status(502),
      status(500),
      status(503),
      status(500),
      stream([event(frame('back'))]), // opens, then ends: first failure of a new run
      status(500),
      stream([], { then: 'hold' }),
    );
    const log = open();
    const waits = [1000, 2000, 4000, 8000, 8000, 1000, 2000];
    for (const [i, wait] of waits.entries()) {
      await until(() => server.requests.length === i + 1);
      // the attempt has ended and the loop waits
      await until(() => log.all.length > 0 && /^(error|frame)/.test(log.all[log.all.length - 1]!));
      await settleIo(i === 5 ? 40 : 10);
      vi.advanceTimersByTime(wait - 1);
      await settleIo(10);
      expect(server.requests).toHaveLength(i + 1);
      vi.advanceTimersByTime(1);
      await until(() => server.requests.length === i + 2);
    }
    await until(() => log.statuses[log.statuses.length - 1] === 'open');
    expect(log.statuses).toEqual([
      'connecting',
      ...Array(5).fill('reconnecting'),
      'open',
      'reconnecting',
      'reconnecting',
      'open',
    ]);
    expect(log.errors).toEqual([
      'world stream HTTP 500',
      'world stream HTTP 502',
      'world stream HTTP 500',
      'world stream HTTP 503',
      'world stream HTTP 500',
      'world stream HTTP 500',
    ]);
    expect(log.frames).toEqual([frame('back')]);
  });

  it('a body that ends normally is retried after 1 s without an error', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(
      stream([event(frame('a')), 'data: {"players":[]}']),
      stream([], { then: 'hold' }),
    );
    const log = open();
    await until(() => log.frames.length === 1);
    await settleIo(40);
    vi.advanceTimersByTime(1000);
    await until(() => server.requests.length === 2);
    await until(() => log.statuses.length === 4);
    expect(log.all).toEqual([
      'status connecting',
      'status open',
      'frame a',
      'status reconnecting',
      'status open',
    ]);
  });

  it('a dropped connection reports the read error, keeps the frames before it and retries', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(
      stream([event(frame('a')), 'event: pos\ndata: {"players":[]'], { then: 'drop' }),
      stream([event(frame('b'))], { then: 'hold' }),
    );
    const log = open();
    await until(() => log.errors.length === 1);
    expect(log.frames).toEqual([frame('a')]);
    expect(log.errors[0]).not.toBe('');
    vi.advanceTimersByTime(1000);
    await until(() => log.frames.length === 2);
    expect(log.all.slice(-3)).toEqual(['status reconnecting', 'status open', 'frame b']);
  });

  it('a refused connection reports the network error and retries', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const target = server.baseUrl;
    await server.close();
    const log: string[] = [];
    stops.push(
      openWorldStream(
        {
          onFrame: () => undefined,
          onError: (e) => log.push(e.message),
          onStatus: (s) => log.push(s),
        },
        { baseUrl: target },
      ),
    );
    await until(() => log.length === 2);
    expect(log[0]).toBe('connecting');
    expect(log[1]).toMatch(/fetch failed|ECONNREFUSED/);
    vi.advanceTimersByTime(1000);
    await until(() => log.length === 4);
    expect(log[2]).toBe('reconnecting');
    server = await new ScriptedServer().start(); // for afterEach
  });
});

describe('not logged in', () => {
  it('reports "not logged in" exactly once and never tries again', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    setStoredToken(null);
    const log = open();
    await settleIo();
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(log.all).toEqual(['status connecting', 'error not logged in']);
    expect(server.requests).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('ends the loop for good when the token is gone at a later attempt', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(status(500));
    const log = open();
    await until(() => log.errors.length === 1);
    setStoredToken(null);
    vi.advanceTimersByTime(1000);
    await until(() => log.errors.length === 2);
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(log.all).toEqual([
      'status connecting',
      'error world stream HTTP 500',
      'status reconnecting',
      'error not logged in',
    ]);
    expect(server.requests).toHaveLength(1);
  });
});

describe('stopping is silent at any moment', () => {
  it('during a wait: no further attempt, status or error', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(status(500));
    const log = open();
    await until(() => log.errors.length === 1);
    log.stop();
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(log.all).toEqual(['status connecting', 'error world stream HTTP 500']);
    expect(server.requests).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('during a read: the connection closes, nothing is reported', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let closed = false;
    server.enqueue(async (req, res) => {
      req.socket.on('close', () => (closed = true));
      await stream([event(frame('a'))], { then: 'hold' })(req, res);
    });
    const log = open();
    await until(() => log.frames.length === 1);
    log.stop();
    log.stop(); // twice is harmless
    await until(() => closed);
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(log.all).toEqual(['status connecting', 'status open', 'frame a']);
    expect(server.requests).toHaveLength(1);
  });

  it('while the answer is still pending', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(silent);
    const log = open();
    await until(() => server.requests.length === 1);
    log.stop();
    await settleIo();
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(log.all).toEqual(['status connecting']);
    expect(server.requests).toHaveLength(1);
  });

  it('from inside onFrame: the rest of the chunk is not delivered', async () => {
    server.enqueue(stream([event(frame('a')) + event(frame('b'))], { then: 'hold' }));
    const seen: string[] = [];
    let stop = () => undefined as void;
    stop = openWorldStream(
      {
        onFrame: (f) => {
          seen.push(f.players[0]!.steam_id);
          stop();
        },
      },
      { baseUrl: server.baseUrl },
    );
    stops.push(stop);
    await until(() => seen.length > 0);
    await settleIo();
    expect(seen).toEqual(['a']);
  });
});

describe('a refused token', () => {
  it('ends the loop after one 401: reported once, no further attempt', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    server.enqueue(status(401, '{"error":"revoked"}'));
    let refused = 0;
    const errors: string[] = [];
    stops.push(
      openWorldStream(
        {
          onFrame: () => undefined,
          onError: (e) => errors.push(e.message),
          onUnauthorized: () => refused++,
        },
        { baseUrl: server.baseUrl },
      ),
    );
    await until(() => refused === 1);
    vi.advanceTimersByTime(60_000);
    await settleIo();
    expect(errors).toEqual(['world stream HTTP 401']);
    expect(refused).toBe(1);
    expect(server.requests).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('a silent connection', () => {
  /** An open stream the test writes to by hand. */
  function heldOpen() {
    const held: { write: (text: string) => void } = { write: () => undefined };
    server.enqueue((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      res.flushHeaders();
      held.write = (text) => res.write(text);
    });
    return held;
  }

  it('is dropped after 20 s without data and reconnected after 1 s; keep-alives keep it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const held = heldOpen();
    server.enqueue(stream([event(frame('again'))], { then: 'hold' }));
    const log = open();
    await until(() => log.statuses.includes('open'));
    vi.advanceTimersByTime(15_000);
    held.write(': keep-alive\n\n');
    await settleIo();
    vi.advanceTimersByTime(19_000);
    await settleIo();
    expect(log.errors).toEqual([]);
    vi.advanceTimersByTime(1_000);
    await until(() => log.errors.length === 1);
    expect(log.errors).toEqual(['world stream stalled']);
    vi.advanceTimersByTime(1_000);
    await until(() => log.frames.length === 1);
    expect(log.statuses).toEqual(['connecting', 'open', 'reconnecting', 'open']);
  });
});
