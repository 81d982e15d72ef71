// Shared by the voice measurements over the real livekit-server (latency, network): the talker's
// pages served on 127.0.0.1, the talker itself (a page publishing gated tone bursts, in Debian's
// Chromium or in the desktop host's engine), the probe injected into a listener, and the bursts
// with their mouth/ear pairing.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import http from 'node:http';
import path from 'node:path';
import { root, sleep } from './startup-lib.mjs';
import { base, call, mediaFlags, remoteVoicesExpression, subjectNamed } from './call-lib.mjs';
import { connectPage } from './soak-lib.mjs';

const pages = path.join(root, 'scripts/measure/latency-pages');

/**
 * Serves the talker's files; CORS is open so the host's own page (another origin) can import them.
 * Resolves to { url, close }.
 */
export async function servePages() {
  const files = {
    '/talker.html': [path.join(pages, 'talker.html'), 'text/html'],
    '/talker.js': [path.join(pages, 'talker.js'), 'text/javascript'],
    '/onset-processor.js': [path.join(pages, 'onset-processor.js'), 'text/javascript'],
    '/livekit-client.esm.mjs': [path.join(root, 'web/node_modules/livekit-client/dist/livekit-client.esm.mjs'), 'text/javascript'],
  };
  const server = http.createServer((req, res) => {
    const file = files[req.url.split('?')[0]];
    if (!file) return res.writeHead(404).end();
    res.setHeader('Content-Type', file[1]);
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.end(readFileSync(file[0]));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/** Keeps a world stream open for `account`, so the backend counts it as online; returns its stop. */
export function stayOnline(account) {
  const controller = new AbortController();
  void fetch(`${base}/world/stream`, { headers: { Authorization: `Bearer ${account.token}` }, signal: controller.signal })
    .then(async (res) => {
      for await (const _ of res.body) {
      }
    })
    .catch(() => undefined);
  return () => controller.abort();
}

/** The talker page in Debian's Chromium (Playwright); `evaluate` takes an expression. */
async function chromiumTalker(pagesUrl, flags) {
  const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', ...mediaFlags.slice(2), ...flags],
  });
  const page = await browser.newPage();
  await page.goto(`${pagesUrl}/talker.html`, { timeout: 180_000 });
  return { evaluate: (expression) => page.evaluate(expression), close: () => browser.close() };
}

/**
 * The talker inside a desktop host's engine, as another player's host would send: its own page
 * stays loaded (signed out), and the talker module is imported into it with the page's CSP bypassed.
 */
async function hostTalker(group, pagesUrl, flags, subject) {
  const { child, port } = subject.launch(group, flags);
  const page = await connectPage(port);
  await page.waitFor(`document.readyState === 'complete' && !location.href.startsWith('about:')`, 60_000);
  await page.send('Page.enable');
  await page.send('Page.setBypassCSP', { enabled: true });
  await page.send('Page.reload');
  await sleep(500);
  await page.waitFor(`document.readyState === 'complete'`, 60_000);
  await page.evaluate(`import(${JSON.stringify(`${pagesUrl}/talker.js`)}).then(() => true)`);
  // A click gives the page the user activation its audio context needs to start.
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x: 2, y: 2, button: 'left', clickCount: 1 });
  }
  return { evaluate: (expression) => page.evaluate(expression), close: () => (page.close(), group.stop(child)) };
}

/**
 * Starts the talker for `account` in `program` ("chromium", "host" or "NAME=HOST_BINARY") with
 * extra engine switches, connected and publishing with `publishOptions`.
 */
export async function startTalker(group, pagesUrl, account, { program = 'chromium', flags = [], publishOptions = {} } = {}) {
  const talker = program === 'chromium' ? await chromiumTalker(pagesUrl, flags) : await hostTalker(group, pagesUrl, flags, subjectNamed(program));
  const voice = await call('POST', '/voice/token', undefined, account.token);
  await talker.evaluate(`window.startTalker(${JSON.stringify(voice.url)}, ${JSON.stringify(voice.token)}, ${JSON.stringify(publishOptions)})`);
  return talker;
}

/** Puts `steamId` `metres` east of `from` (centimetres in the world). */
export const place = (steamId, metres, from) =>
  call('POST', '/control/place', { steam_id: steamId, position: { x: from.x + metres * 100, y: from.y, z: from.z } });

/** The listener probe's source for injection, with the receiver settings and the onset detector. */
export function probeSource(receiverSettings) {
  return readFileSync(path.join(pages, 'listener-probe.js'), 'utf8')
    .replace('__ONSET_PROCESSOR_SOURCE__', JSON.stringify(readFileSync(path.join(pages, 'onset-processor.js'), 'utf8')))
    .replace('__PROBE_SETTINGS__', JSON.stringify({ ...receiverSettings, onset: { threshold: 0.01, quietMs: 150 } }));
}

/** Brings the talker 5 m from the listener and waits until its first onset is heard. */
export async function bringTalkerNear(page, talker, listener, talkerAccount) {
  const me = (await call('GET', '/control/state')).players.find((p) => p.steam_id === listener.steamId).position;
  await place(talkerAccount.steamId, 5, me);
  await page.waitFor(`${remoteVoicesExpression} >= 1`, 30_000);
  await talker.evaluate('window.gateOpen(true)');
  await page.waitFor(`window.__probe.onsets.length > 0`, 30_000).catch(async (err) => {
    const probe = await page.evaluate(`JSON.stringify({ probe: typeof window.__probe, errors: window.__probe?.errors, pcs: window.__probe?.pcs.length })`);
    throw new Error(`${err.message.split(';')[0]}; probe ${probe}`);
  });
  await talker.evaluate('window.gateOpen(false)');
  await sleep(1000);
  return me;
}

/**
 * Plays `bursts` tone bursts of 120 ms, 450–650 ms apart; resolves to the listener's onsets, the
 * talker's and the probe's statistics before and after.
 */
export async function playBursts(page, talker, bursts) {
  const before = { listener: await page.evaluate('window.__probe.stats()'), talker: await talker.evaluate('window.talkerStats()') };
  await page.evaluate('window.__probe.onsets.length = 0');
  await talker.evaluate('window.talker.mouths.length = 0');
  for (let i = 0; i < bursts; i++) {
    await talker.evaluate('window.burst(120)');
    await sleep(450 + Math.random() * 200);
  }
  await sleep(1000);
  const ears = await page.evaluate('window.__probe.onsets');
  const mouths = await talker.evaluate('window.talker.mouths');
  const after = { listener: await page.evaluate('window.__probe.stats()'), talker: await talker.evaluate('window.talkerStats()') };
  return { pairs: pair(mouths, ears), mouths: mouths.length, before, after };
}

/** Pairs each listener onset with the last burst that entered the track before it (within 1 s). */
export function pair(mouths, ears) {
  const out = [];
  for (const ear of ears) {
    const mouth = mouths.filter((m) => m <= ear.wall && ear.wall - m < 1000).at(-1);
    if (mouth !== undefined) out.push({ render: ear.wall - mouth, ear: ear.wall + ear.outputLatencyMs - mouth });
  }
  return out;
}
