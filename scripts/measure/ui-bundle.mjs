#!/usr/bin/env node
// JavaScript the web client loads, Brotli-compressed (quality 11): what headless Chromium fetches
// until the first screen is interactive (before voice connects), and every script of the build.
// Usage: node scripts/measure/ui-bundle.mjs [dist=web/dist]
import { createRequire } from 'node:module';
import { readFileSync, readdirSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const dist = path.resolve(process.argv[2] ?? path.join(root, 'web/dist'));

const brotli = (file) =>
  zlib.brotliCompressSync(readFileSync(file), {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length;

const server = http.createServer((req, res) => {
  const rel = req.url.split('?')[0];
  const file = path.join(dist, rel === '/' ? 'index.html' : rel);
  try {
    const body = readFileSync(file.startsWith(dist) ? file : path.join(dist, 'index.html'));
    const type = { '.js': 'text/javascript', '.css': 'text/css' }[path.extname(file)] ?? 'text/html';
    res.setHeader('Content-Type', type);
    res.end(body);
  } catch {
    res.setHeader('Content-Type', 'text/html');
    res.end(readFileSync(path.join(dist, 'index.html')));
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
});
const page = await browser.newPage({ viewport: { width: 480, height: 720 } });
const loaded = [];
page.on('request', (request) => {
  const p = new URL(request.url()).pathname;
  if (p.endsWith('.js')) loaded.push(p);
});
await page.goto(url);
await page.locator('main button:not([disabled])').first().waitFor();
await page.waitForLoadState('networkidle');
await browser.close();
server.close();

const firstPaint = loaded.reduce((sum, p) => sum + brotli(path.join(dist, p)), 0);
const all = readdirSync(path.join(dist, 'assets')).filter((f) => f.endsWith('.js'));
let total = 0;
for (const f of all) {
  const size = brotli(path.join(dist, 'assets', f));
  total += size;
  console.log(`  ${f.padEnd(40)} ${String(size).padStart(8)} B`);
}
console.log(`first screen (${loaded.length} scripts): ${firstPaint} B Brotli (goal ≤ 75000)`);
console.log(`all scripts (${all.length}): ${total} B Brotli (goal ≤ 190791)`);
