/**
 * The world stream parser's throughput in Node on a 10 MB stream of 200-player frames
 * (bytes → UTF-8 decode → lines → events → JSON frames), in network-sized chunks.
 */
import { bench, describe } from 'vitest';
import { WorldStreamParser } from '../services/worldStreamParser';
import { chunked, recordWorldStream } from './fixtures';

const MB = 1024 * 1024;
const stream = recordWorldStream(10 * MB, 200);

describe(`10 MB world stream: ${stream.frames} frames of 200 players, ${stream.bytes.length} bytes`, () => {
  for (const size of [16 * 1024, 64 * 1024]) {
    const chunks = chunked(stream.bytes, size);
    bench(
      `WorldStreamParser, ${size / 1024} KiB chunks`,
      () => {
        let frames = 0;
        const parser = new WorldStreamParser(() => frames++);
        for (const chunk of chunks) parser.pushBytes(chunk);
        if (frames !== stream.frames)
          throw new Error(`expected ${stream.frames} frames, got ${frames}`);
      },
      { time: 3000 },
    );
  }

  const decoder = new TextDecoder();
  const text = decoder.decode(stream.bytes);
  bench(
    'reference: JSON.parse of the frames alone',
    () => {
      let at = 0;
      let frames = 0;
      for (;;) {
        const start = text.indexOf('event: pos\ndata: ', at);
        if (start === -1) break;
        const end = text.indexOf('\n', start + 17);
        JSON.parse(text.slice(start + 17, end));
        frames++;
        at = end;
      }
      if (frames !== stream.frames) throw new Error('frame count');
    },
    { time: 3000 },
  );
});
