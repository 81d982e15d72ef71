/**
 * The world stream reader in headless Chromium side by side with the browser's own
 * EventSource, both reading the same 10 MB stream of 200-player frames from the same local
 * server. Run with `node bench/stream-chromium.mjs` from web/ (a script, not part of ./test).
 *
 * Ratio = EventSource time / reader time (median of interleaved rounds); ≥ 1.0 means the reader
 * is at least as fast. EventSource is measured with JSON.parse of each event (what a client must
 * do to get a frame) and, for reference, without.
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { recordWorldStream } from './fixtures';

const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];
const ROUNDS = Number(process.env.ROUNDS ?? 7);
const WRITE_CHUNK = 64 * 1024;

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

/** `webDir`: the web/ directory (the launcher passes it). */
export async function main(webDir: string): Promise<void> {
  const outDir = mkdtempSync(join(tmpdir(), 'brakmoor-stream-bench-'));
  const profile = mkdtempSync(join(tmpdir(), 'brakmoor-chromium-profile-'));
  await build({
    configFile: false,
    root: webDir,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      target: 'chrome102',
      minify: true,
      lib: {
        entry: join(webDir, 'bench/browser/streamPage.ts'),
        formats: ['es'],
        fileName: () => 'page.js',
      },
    },
  });
  const pageJs = readFileSync(join(outDir, 'page.js'));
  const stream = recordWorldStream(10 * 1024 * 1024, 200);
  const mb = stream.bytes.length / (1024 * 1024);

  const server = createServer((req, res) => {
    if (req.url === '/') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(
        '<!doctype html><meta charset="utf-8"><script type="module" src="/page.js"></script>',
      );
    } else if (req.url === '/page.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript' });
      res.end(pageJs);
    } else if (req.url === '/world/stream') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
      let at = 0;
      const pump = () => {
        while (at < stream.bytes.length) {
          const chunk = stream.bytes.subarray(at, at + WRITE_CHUNK);
          at += chunk.length;
          if (!res.write(chunk)) return void res.once('drain', pump);
        }
        res.end();
      };
      res.on('close', () => (at = stream.bytes.length));
      pump();
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
  });
  try {
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await page.waitForFunction(() => 'streamBench' in window);
    const version =
      browser.browser()?.version() ?? (await page.evaluate(() => navigator.userAgent));
    const n = stream.frames;
    const run = {
      reader: () => page.evaluate((f) => window.streamBench.reader(f), n),
      eventSource: () => page.evaluate((f) => window.streamBench.eventSource(f, true), n),
      eventSourceRaw: () => page.evaluate((f) => window.streamBench.eventSource(f, false), n),
      parserOnly: () => page.evaluate((f) => window.streamBench.parserOnly(f), n),
    };
    // warm-up round, not counted
    for (const fn of Object.values(run)) await fn();
    const times: Record<keyof typeof run, number[]> = {
      reader: [],
      eventSource: [],
      eventSourceRaw: [],
      parserOnly: [],
    };
    const ratios: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      // alternate the order so neither side always runs first
      const order: (keyof typeof run)[] =
        round % 2
          ? ['eventSource', 'reader', 'eventSourceRaw']
          : ['reader', 'eventSource', 'eventSourceRaw'];
      for (const key of order) times[key].push(await run[key]());
      times.parserOnly.push(await run.parserOnly());
      ratios.push(times.eventSource[round]! / times.reader[round]!);
    }
    const line = (label: string, xs: number[]) =>
      `${label.padEnd(44)} median ${median(xs)!.toFixed(1).padStart(7)} ms  ` +
      `(${(mb / (median(xs)! / 1000)).toFixed(0).padStart(4)} MB/s)  runs: ${xs.map((x) => x.toFixed(0)).join(' ')}`;
    console.log(
      `Chromium ${version}; stream ${stream.bytes.length} bytes, ${n} frames of 200 players`,
    );
    console.log(line('openWorldStream (fetch + parser + JSON)', times.reader));
    console.log(line('EventSource + JSON.parse', times.eventSource));
    console.log(line('EventSource, events only (no JSON.parse)', times.eventSourceRaw));
    console.log(line('WorldStreamParser alone, bytes in memory', times.parserOnly));
    console.log(
      `ratio EventSource+JSON / openWorldStream: median of medians ` +
        `${(median(times.eventSource)! / median(times.reader)!).toFixed(2)}, ` +
        `median per round ${median(ratios)!.toFixed(2)} (goal ≥ 1.0)`,
    );
    console.log(
      `ratio EventSource events-only / openWorldStream: ` +
        `${(median(times.eventSourceRaw)! / median(times.reader)!).toFixed(2)}`,
    );
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}
