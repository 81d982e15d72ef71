/**
 * The world stream parser at 1, 10 and 100 MB, side by side with the anchor (the parser that
 * rescanned its whole text buffer on every chunk) at 1 and 10 MB; the anchor is left out at
 * 100 MB, where its quadratic rescan of one long line would run for many minutes.
 * Two inputs per size, in 64 KiB chunks: normal 200-player frames, and one line without a line
 * feed (which the parser drops at 1 MiB).
 */
import { bench, describe } from 'vitest';
import { WorldStreamParser } from '../services/worldStreamParser';
import { RescanWorldStreamParser } from './anchors/rescanParser';
import { chunked, recordWorldStream } from './fixtures';

const MB = 1024 * 1024;
const CHUNK = 64 * 1024;

type Parser = { pushBytes(chunk: Uint8Array): void };
type ParserClass = new (onFrame: () => void) => Parser;

function oneLine(bytes: number): Uint8Array[] {
  const line = new Uint8Array(bytes).fill(0x78);
  line.set(new TextEncoder().encode('data: {"players": ['));
  return chunked(line, CHUNK);
}

function run(Kind: ParserClass, chunks: Uint8Array[], expected: number): void {
  let frames = 0;
  const parser = new Kind(() => frames++);
  for (const chunk of chunks) parser.pushBytes(chunk);
  if (frames !== expected) throw new Error(`expected ${expected} frames, got ${frames}`);
}

for (const size of [1, 10, 100]) {
  const small = size < 100;
  const options = small ? { time: 2000, iterations: 3 } : { time: 0, iterations: 3 };
  const stream = recordWorldStream(size * MB, 200);
  const frames = chunked(stream.bytes, CHUNK);
  const line = oneLine(size * MB);

  describe(`${size} MB of ${stream.frames} frames`, () => {
    bench('WorldStreamParser', () => run(WorldStreamParser, frames, stream.frames), options);
    if (small) {
      bench(
        'anchor: rescanning parser',
        () => run(RescanWorldStreamParser, frames, stream.frames),
        options,
      );
    }
  });

  describe(`${size} MB in one line without a line feed`, () => {
    bench('WorldStreamParser', () => run(WorldStreamParser, line, 0), options);
    if (small)
      bench('anchor: rescanning parser', () => run(RescanWorldStreamParser, line, 0), options);
  });
}
