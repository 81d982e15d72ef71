/**
 * Page side of the Chromium stream comparison (bench/streamChromium.ts): the world stream reader
 * and the browser's own EventSource read the same stream from the same local server.
 */
import { setStoredToken } from '../../services/token';
import { openWorldStream } from '../../services/worldStream';
import { WorldStreamParser } from '../../services/worldStreamParser';

declare global {
  interface Window {
    streamBench: typeof streamBench;
  }
}

const now = () => performance.now();

const streamBench = {
  /** openWorldStream (fetch + streamed decode + line parser + JSON): ms until `frames` frames. */
  reader(frames: number): Promise<number> {
    setStoredToken('bench-token');
    return new Promise((resolve, reject) => {
      let count = 0;
      const t0 = now();
      const stop = openWorldStream(
        {
          onFrame: () => {
            if (++count !== frames) return;
            const ms = now() - t0;
            stop();
            resolve(ms);
          },
          onError: (e) => {
            stop();
            reject(e);
          },
        },
        { baseUrl: location.origin },
      );
    });
  },

  /** EventSource on the same URL; `parse` also turns every "pos" event into a frame object. */
  eventSource(frames: number, parse: boolean): Promise<number> {
    return new Promise((resolve, reject) => {
      let count = 0;
      const t0 = now();
      const source = new EventSource('/world/stream');
      source.addEventListener('pos', (e) => {
        if (parse) {
          const frame = JSON.parse((e as MessageEvent<string>).data) as { players?: unknown };
          if (!Array.isArray(frame.players)) return;
        }
        if (++count !== frames) return;
        const ms = now() - t0;
        source.close();
        resolve(ms);
      });
      source.onerror = () => {
        if (count < frames) {
          source.close();
          reject(new Error(`EventSource error after ${count} frames`));
        }
      };
    });
  },

  /** The parser alone on bytes already in memory (64 KiB chunks): no network. */
  async parserOnly(frames: number): Promise<number> {
    const bytes = new Uint8Array(await (await fetch('/world/stream')).arrayBuffer());
    const t0 = now();
    let count = 0;
    const parser = new WorldStreamParser(() => count++);
    for (let at = 0; at < bytes.length; at += 65536)
      parser.pushBytes(bytes.subarray(at, at + 65536));
    const ms = now() - t0;
    if (count !== frames) throw new Error(`parser saw ${count} of ${frames} frames`);
    return ms;
  },
};

window.streamBench = streamBench;
