import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { WorldFrame } from './world';
import { EventStreamParser, MAX_LINE_BYTES, WorldStreamParser } from './worldStreamParser';

function parse(text: string): unknown[] {
  const frames: unknown[] = [];
  new WorldStreamParser((f) => frames.push(f)).pushText(text);
  return frames;
}

const frame = (id: string, name?: string): WorldFrame => ({
  players: [{ steam_id: id, position: { x: 1, y: 2, z: 3 }, ...(name ? { name } : {}) }],
});
const json = (f: unknown) => JSON.stringify(f);

describe('line parser and dispatch', () => {
  it('delivers data without an event line as "message"', () => {
    expect(parse(`data: ${json(frame('a'))}\n\n`)).toEqual([frame('a')]);
  });

  it('accepts "pos", "snapshot" and "message" alike', () => {
    const text = ['pos', 'snapshot', 'message']
      .map((name, i) => `event: ${name}\ndata: ${json(frame(String(i)))}\n\n`)
      .join('');
    expect(parse(text)).toEqual([frame('0'), frame('1'), frame('2')]);
  });

  it('drops "ping" and any other name, and resets the name after each event', () => {
    const text =
      `event: ping\ndata: ${json(frame('p'))}\n\n` +
      `event: chat\ndata: ${json(frame('c'))}\n\n` +
      `event: POS\ndata: ${json(frame('u'))}\n\n` +
      `data: ${json(frame('m'))}\n\n`;
    expect(parse(text)).toEqual([frame('m')]);
  });

  it('joins two data lines with a line feed into one frame', () => {
    const f = frame('a');
    const s = json(f);
    const cut = s.indexOf('"players"');
    const frames = parse(`event: pos\ndata: ${s.slice(0, cut)}\ndata: ${s.slice(cut)}\n\n`);
    expect(frames).toEqual([f]);
    // the line feed ends up inside the JSON text: a string split this way is not JSON
    expect(parse(`data: {"players": [], "x": "a\ndata: b"}\n\n`)).toEqual([]);
  });

  it('keeps the event name across a blank line without data', () => {
    expect(parse(`event: ping\n\ndata: ${json(frame('a'))}\n\n`)).toEqual([]);
    expect(parse(`event: pos\n\n\ndata: ${json(frame('a'))}\n\n`)).toEqual([frame('a')]);
  });

  it('trims the event name at both ends and data at its start only', () => {
    expect(parse(`event:   pos \t\ndata:\t\t${json(frame('a'))}   \n\n`)).toEqual([frame('a')]);
    expect(parse(`event:pos\ndata:${json(frame('a'))}\n\n`)).toEqual([frame('a')]);
  });

  it('ignores comments, id, retry and unknown lines', () => {
    const text =
      `: keep-alive\n:\nid: 7\nretry: 100\nevent: pos\nfoo: bar\ndata: ${json(frame('a'))}\n` +
      `: comment inside\nbogus\n\n`;
    expect(parse(text)).toEqual([frame('a')]);
  });

  it('drops data that is not JSON or has no players list and goes on', () => {
    const text =
      `event: pos\ndata: {not json\n\n` +
      `event: pos\ndata: {"players": {}}\n\n` +
      `data: null\n\n` +
      `data: 42\n\n` +
      `data: [1, 2]\n\n` +
      `data: {"players": "x"}\n\n` +
      `data: ${json(frame('ok'))}\n\n`;
    expect(parse(text)).toEqual([frame('ok')]);
  });

  it('hands the frame on with its unknown members and the unread members of its entries', () => {
    const odd = { players: [{ ...frame('a').players[0], hp: 3 }], tick: 9 };
    expect(parse(`data: ${json(odd)}\n\n`)).toEqual([odd]);
  });

  it('swallows errors raised by onFrame', () => {
    const seen: unknown[] = [];
    const p = new WorldStreamParser((f) => {
      seen.push(f);
      throw new Error('handler failed');
    });
    expect(() =>
      p.pushText(`data: ${json(frame('a'))}\n\ndata: ${json(frame('b'))}\n\n`),
    ).not.toThrow();
    expect(seen).toHaveLength(2);
  });

  it('does not dispatch a partial last line or undispatched data', () => {
    expect(parse(`data: ${json(frame('a'))}\n`)).toEqual([]);
    expect(parse(`data: ${json(frame('a'))}`)).toEqual([]);
  });

  it('only the line feed ends a line: a lone carriage return does not', () => {
    expect(parse(`data: ${json(frame('a'))}\r\r\n`)).toEqual([]);
  });

  describe('CRLF (sound extension)', () => {
    it('works with a server that ends its lines with CRLF', () => {
      const text = `: hi\r\nevent: pos\r\ndata: ${json(frame('a'))}\r\n\r\nevent: ping\r\ndata: {}\r\n\r\n`;
      expect(parse(text)).toEqual([frame('a')]);
    });

    it('a line of only "\\r" is empty and a trailing "\\r" is no part of a field', () => {
      expect(parse(`event: pos\r\ndata: ${json(frame('a'))}\r\n\r\n`)).toEqual([frame('a')]);
      // the data lines joined are "{\n...}" without any carriage return
      const events: [string, string][] = [];
      const p = new EventStreamParser((name, data) => events.push([name, data]));
      p.pushText('event: snapshot\r\ndata: {\r\ndata: "x"}\r\n\r\ndata:\r\n\r\n');
      expect(events).toEqual([
        ['snapshot', '{\n"x"}'],
        ['message', ''],
      ]);
      const s = json(frame('b'));
      // "snapshot\r" is the name "snapshot"
      expect(parse(`event: snapshot\r\ndata: ${s}\r\n\r\n`)).toHaveLength(1);
    });
  });
});

describe('chunking', () => {
  const encoder = new TextEncoder();

  function framesOf(chunks: Uint8Array[]): string[] {
    const out: string[] = [];
    const p = new WorldStreamParser((f) => out.push(JSON.stringify(f)));
    for (const c of chunks) p.pushBytes(c);
    return out;
  }

  function splitAt(bytes: Uint8Array, cuts: number[]): Uint8Array[] {
    const points = [...new Set(cuts.map((c) => c % (bytes.length + 1)))].sort((a, b) => a - b);
    const chunks: Uint8Array[] = [];
    let start = 0;
    for (const p of points) {
      chunks.push(bytes.subarray(start, p));
      start = p;
    }
    chunks.push(bytes.subarray(start));
    return chunks;
  }

  const names = ['Zoë', 'Ærøskøbing', '恐竜', 'Rex 🦖', 'Ñandú', 'plain'];

  it('a border inside a multi-byte character delivers the same frame', () => {
    const bytes = encoder.encode(`event: pos\ndata: ${json(frame('a', 'Rex 🦖 Zoë'))}\n\n`);
    const whole = framesOf([bytes]);
    expect(whole).toHaveLength(1);
    const emoji = bytes.indexOf(0xf0);
    for (let i = 1; i < 4; i++) expect(framesOf(splitAt(bytes, [emoji + i]))).toEqual(whole);
    // one byte at a time
    expect(framesOf(Array.from(bytes, (b) => Uint8Array.of(b)))).toEqual(whole);
  });

  it('any chunking of the same bytes gives the same frames (property)', () => {
    const line = fc.oneof(
      fc.constantFrom('', ': comment', 'event: pos', 'event: ping', 'event: snapshot', 'id: 1'),
      fc
        .tuple(fc.integer({ min: 0, max: 99 }), fc.constantFrom(...names))
        .map(([i, n]) => `data: ${json(frame(String(i), n))}`),
      fc.string({ unit: 'grapheme', maxLength: 12 }).map((s) => s.replace(/\n/g, ' ')),
    );
    const stream = fc
      .tuple(fc.array(line, { maxLength: 30 }), fc.constantFrom('\n', '\r\n'))
      .map(([lines, eol]) => encoder.encode(lines.map((l) => l + eol).join('')));
    fc.assert(
      fc.property(stream, fc.array(fc.nat(), { maxLength: 20 }), (bytes, cuts) => {
        expect(framesOf(splitAt(bytes, cuts))).toEqual(framesOf([bytes]));
      }),
      { numRuns: 400 },
    );
  });
});

describe('over-long lines', () => {
  const encoder = new TextEncoder();
  const CHUNK = 64 * 1024;

  /** Feeds `bytes` of "x" in chunks, then `after`; records the most ever buffered. */
  function feedLongLine(prefix: string, bytes: number, after: string) {
    const frames: unknown[] = [];
    const p = new WorldStreamParser((f) => frames.push(f));
    let most = 0;
    p.pushText(prefix);
    const filler = new Uint8Array(CHUNK).fill(0x78);
    for (let sent = 0; sent < bytes; sent += CHUNK) {
      p.pushBytes(filler.subarray(0, Math.min(CHUNK, bytes - sent)));
      most = Math.max(most, p.bufferedBytes);
    }
    p.pushText(after);
    return { frames, most, left: p.bufferedBytes };
  }

  it('drops a 2 MiB line, keeps at most 1 MiB, and uses the next frame', () => {
    const next = `data: ${json(frame('next'))}\n\n`;
    const run = feedLongLine(
      'event: pos\ndata: {"players": [',
      2 * MAX_LINE_BYTES,
      `]}\n\n${next}`,
    );
    expect(run.frames).toEqual([frame('next')]);
    expect(run.most).toBeLessThanOrEqual(MAX_LINE_BYTES);
    expect(run.left).toBe(0);
  });

  it('drops the whole event of an over-long data line, also when its chunk holds the line feed', () => {
    const p = () => {
      const frames: unknown[] = [];
      return { frames, parser: new WorldStreamParser((f) => frames.push(f)) };
    };
    const huge = 'x'.repeat(MAX_LINE_BYTES + 1);
    const one = p();
    one.parser.pushText(`event: pos\ndata: {"players": [\ndata: ${huge}\ndata: ]}\n\n`);
    one.parser.pushText(`data: ${json(frame('b'))}\n\n`);
    expect(one.frames).toEqual([frame('b')]);
    // a line of exactly the limit is kept
    const exact = p();
    const padded = `data: ${json(frame('c'))}`;
    exact.parser.pushBytes(encoder.encode(padded.padEnd(MAX_LINE_BYTES, ' ') + '\n\n'));
    expect(exact.frames).toEqual([frame('c')]);
  });
});

describe('malformed entries', () => {
  const good = frame('good').players[0];
  const cases: [string, unknown][] = [
    ['a name that is a number', { ...good, steam_id: 'n', name: 42 }],
    ['a name that is null', { ...good, steam_id: 'n', name: null }],
    ['no position', { steam_id: 'p', name: 'P' }],
    ['a position that is not a record', { steam_id: 'p', position: [1, 2, 3] }],
    ['a position missing z', { steam_id: 'p', position: { x: 1, y: 2 } }],
    ['a position with a text coordinate', { steam_id: 'p', position: { x: '1', y: 2, z: 3 } }],
    ['a position with null', { steam_id: 'p', position: { x: 1, y: null, z: 3 } }],
    ['no steam_id', { position: good!.position }],
    ['a numeric steam_id', { steam_id: 76561198000000000, position: good!.position }],
    ['an empty steam_id', { steam_id: '', position: good!.position }],
    ['null', null],
    ['a number', 7],
    ['a text', 'player'],
    ['a list', [good]],
  ];

  it.each(cases)('skips %s and uses the rest of the frame', (_what, bad) => {
    const sent = { players: [good, bad, { ...good, steam_id: 'also', name: 'Also' }] };
    expect(parse(`data: ${json(sent)}\n\n`)).toEqual([
      { players: [good, { ...good, steam_id: 'also', name: 'Also' }] },
    ]);
  });

  it('delivers a frame whose every entry is bad as an empty list (everybody gone)', () => {
    expect(parse(`data: ${json({ players: [null, { steam_id: 'x' }] })}\n\n`)).toEqual([
      { players: [] },
    ]);
  });
});
