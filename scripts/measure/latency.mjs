// Mouth-to-ear latency over the real livekit-server (see ./latency for the display): a talker page
// publishes gated tone bursts and records on its audio thread when each burst enters the track;
// the listener — the desktop host and `chromium --app`, each with the client's real audio graph —
// records on its audio thread the first sample above the threshold that reaches its destination.
// Per listener and receiver setting: p50/p95 render-to-render and to the ear (plus the context's
// output latency), the mean jitter-buffer delay and RTT from getStats, and "entering range →
// audible" (from the position change to the first sample at the ear).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import http from 'node:http';
import path from 'node:path';
import { root, sleep } from './startup-lib.mjs';
import { Group, call, base, loadAverage, openClient, percentile, remoteVoicesExpression, signIn, startStack, subjectNamed, until } from './call-lib.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const bursts = Number(option('--bursts', 60));
const entries = Number(option('--entries', 20));
const order = String(option('--subjects', 'host,chromium')).split(',').map(subjectNamed);
const variants = String(option('--variants', 'default,hint0')).split(',');
// Extra engine switches for both listeners, e.g. --flags '--audio-buffer-size=512'.
const extraFlags = String(option('--flags', '')).split(' ').filter(Boolean);
const receiverSettings = {
  default: { playoutDelayHint: null, jitterBufferTarget: null },
  hint0: { playoutDelayHint: 0, jitterBufferTarget: 0 },
};
if (!(bursts > 0) || order.some((s) => !s) || variants.some((v) => !receiverSettings[v])) {
  console.error('usage: latency [--bursts N (60)] [--entries N (20)] [--subjects host,chromium,NAME=HOST_BINARY] [--variants default,hint0] [--flags SWITCHES]');
  process.exit(2);
}

const pages = path.join(root, 'scripts/measure/latency-pages');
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
  res.end(readFileSync(file[0]));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const pagesUrl = `http://127.0.0.1:${server.address().port}`;

const group = new Group();
const stopEverything = () => (group.stopAll(), server.close());
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (stopEverything(), process.exit(130)));

/** Keeps a world stream open for `account`, so the backend counts it as online. */
function stayOnline(account) {
  const controller = new AbortController();
  void fetch(`${base}/world/stream`, { headers: { Authorization: `Bearer ${account.token}` }, signal: controller.signal })
    .then(async (res) => {
      for await (const _ of res.body) {
      }
    })
    .catch(() => undefined);
  return () => controller.abort();
}

async function startTalker(account) {
  const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--disable-features=WebRtcHideLocalIpsWithMdns'],
  });
  const page = await browser.newPage();
  await page.goto(`${pagesUrl}/talker.html`, { timeout: 180_000 });
  const voice = await call('POST', '/voice/token', undefined, account.token);
  await page.evaluate(([url, token]) => window.startTalker(url, token, {}), [voice.url, voice.token]);
  return { browser, page };
}

const place = (steamId, metres, from) =>
  call('POST', '/control/place', { steam_id: steamId, position: { x: from.x + metres * 100, y: from.y, z: from.z } });

/** Pairs each listener onset with the last burst that entered the track before it (within 1 s). */
function pair(mouths, ears) {
  const out = [];
  for (const ear of ears) {
    const mouth = mouths.filter((m) => m <= ear.wall && ear.wall - m < 1000).at(-1);
    if (mouth !== undefined) out.push({ render: ear.wall - mouth, ear: ear.wall + ear.outputLatencyMs - mouth });
  }
  return out;
}

async function measure(subject, variant, listener, talker, talkerAccount) {
  const probeSource = readFileSync(path.join(pages, 'listener-probe.js'), 'utf8')
    .replace('__ONSET_PROCESSOR_SOURCE__', JSON.stringify(readFileSync(path.join(pages, 'onset-processor.js'), 'utf8')))
    .replace('__PROBE_SETTINGS__', JSON.stringify({ ...receiverSettings[variant], onset: { threshold: 0.01, quietMs: 150 } }));
  const { child, page } = await openClient(group, subject, listener, {
    flags: extraFlags,
    beforeLoad: async (p) => {
      await p.send('Page.enable');
      await p.send('Page.setBypassCSP', { enabled: true });
      await p.send('Page.addScriptToEvaluateOnNewDocument', { source: probeSource });
    },
  });
  try {
    const me = (await call('GET', '/control/state')).players.find((p) => p.steam_id === listener.steamId).position;
    await place(talkerAccount.steamId, 5, me);
    await page.waitFor(`${remoteVoicesExpression} >= 1`, 30_000);
    await talker.evaluate(() => window.gateOpen(true));
    await page.waitFor(`window.__probe.onsets.length > 0`, 30_000).catch(async (err) => {
      const probe = await page.evaluate(`JSON.stringify({ probe: typeof window.__probe, errors: window.__probe?.errors, pcs: window.__probe?.pcs.length })`);
      throw new Error(`${err.message.split(';')[0]}; probe ${probe}`);
    });
    await talker.evaluate(() => window.gateOpen(false));
    await sleep(1000);
    const statsBefore = await page.evaluate('window.__probe.stats()');
    await page.evaluate('window.__probe.onsets.length = 0');
    await talker.evaluate(() => (window.talker.mouths.length = 0));
    for (let i = 0; i < bursts; i++) {
      await talker.evaluate(() => window.burst(120));
      await sleep(450 + Math.random() * 200);
    }
    await sleep(1000);
    const ears = await page.evaluate('window.__probe.onsets');
    const mouths = await talker.evaluate(() => window.talker.mouths);
    const statsAfter = await page.evaluate('window.__probe.stats()');
    const talkerStats = await talker.evaluate(() => window.talkerStats());
    const pairs = pair(mouths, ears);

    // Entering: from 200 m (not subscribed) to 50 m with the talker speaking all along. Voices
    // fall silent at 100 m, so the new place must be well inside to be heard at all.
    const entering = [];
    for (let i = 0; i < entries; i++) {
      await talker.evaluate(() => window.gateOpen(false));
      await place(talkerAccount.steamId, 200, me);
      await page.waitFor(`${remoteVoicesExpression} === 0`, 30_000).catch(() => undefined);
      await talker.evaluate(() => window.gateOpen(true));
      await sleep(300);
      await page.evaluate('window.__probe.onsets.length = 0');
      const t0 = Date.now();
      await place(talkerAccount.steamId, 50, me);
      const first = await until(
        'audible after entering',
        async () => (await page.evaluate('window.__probe.onsets[0] ?? null')) ?? undefined,
        10_000,
        20,
      ).catch(() => null);
      if (first) entering.push(first.wall + first.outputLatencyMs - t0);
    }
    await talker.evaluate(() => window.gateOpen(false));
    return { subject: subject.name, variant, bursts, pairs, statsBefore, statsAfter, talkerStats, entering, load: loadAverage() };
  } finally {
    page.close();
    group.stop(child);
    await sleep(2000);
  }
}

const f = (x, d = 0) => (Number.isFinite(x) ? x.toFixed(d) : '–');
function report(r) {
  const render = r.pairs.map((p) => p.render);
  const ear = r.pairs.map((p) => p.ear);
  const frames = r.statsAfter.emitted - r.statsBefore.emitted;
  const jb = frames > 0 ? ((r.statsAfter.jitterBufferDelayS - r.statsBefore.jitterBufferDelayS) / frames) * 1000 : NaN;
  const outMs = r.pairs.length ? ear[0] - render[0] : NaN;
  console.log(
    `${r.subject.padEnd(8)} ${r.variant.padEnd(7)} ${r.pairs.length}/${r.bursts} bursts  ` +
      `mouth→ear p50 ${f(percentile(ear, 50))} ms, p95 ${f(percentile(ear, 95))} ms  ` +
      `(render→render p50 ${f(percentile(render, 50))}, p95 ${f(percentile(render, 95))}; output latency ${f(outMs)} ms; ` +
      `jitter buffer ${f(jb)} ms; RTT ${f((r.statsAfter.rttS ?? NaN) * 1000, 1)} ms; receiver hints ${JSON.stringify(r.statsAfter.hints.slice(0, 3))})  ` +
      `entering→audible p50 ${f(percentile(r.entering, 50))} ms, p95 ${f(percentile(r.entering, 95))} ms (${r.entering.length}/${entries})  load ${r.load}`,
  );
}

try {
  console.log(`latency: ${bursts} bursts and ${entries} range entries per listener, listeners ${order.map((s) => s.name).join(', ')}, receiver settings ${variants.join(', ')}`);
  await startStack(group, 0, { BRAKMOOR_NO_BOTS: '1' });
  const listener = await signIn('Messung Mara');
  const talkerAccount = await signIn('Messung Tala');
  const offline = stayOnline(talkerAccount);
  const { browser, page: talker } = await startTalker(talkerAccount);
  try {
    for (const variant of variants) {
      for (const subject of order) report(await measure(subject, variant, listener, talker, talkerAccount));
    }
  } finally {
    offline();
    await browser.close();
  }
} finally {
  stopEverything();
}
