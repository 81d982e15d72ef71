// Mouth-to-ear latency over the real livekit-server (see ./latency for the display): a talker page
// publishes gated tone bursts and records on its audio thread when each burst enters the track;
// the listener — the desktop host and `chromium --app`, each with the client's real audio graph —
// records on its audio thread the first sample above the threshold that reaches its destination.
// Per listener and receiver setting: p50/p95 render-to-render and to the ear (plus the context's
// output latency), the mean jitter-buffer delay and RTT from getStats, and "entering range →
// audible" (from the position change to the first sample at the ear).
import { sleep } from './startup-lib.mjs';
import { Group, base, call, loadAverage, openClient, percentile, remoteVoicesExpression, signIn, startStack, subjectNamed, until } from './call-lib.mjs';
import { bringTalkerNear, place, playBursts, probeSource, servePages, startTalker, stayOnline } from './voice-probe.mjs';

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

const pagesServer = await servePages();
const group = new Group();
const stopEverything = () => (group.stopAll(), pagesServer.close());
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (stopEverything(), process.exit(130)));

async function measure(subject, variant, listener, talker, talkerAccount) {
  const { child, page } = await openClient(group, subject, listener, {
    flags: extraFlags,
    beforeLoad: async (p) => {
      await p.send('Page.enable');
      await p.send('Page.setBypassCSP', { enabled: true });
      await p.send('Page.addScriptToEvaluateOnNewDocument', { source: probeSource(receiverSettings[variant]) });
    },
  });
  try {
    const me = await bringTalkerNear(page, talker, listener, talkerAccount);
    const { pairs, before, after } = await playBursts(page, talker, bursts);
    const [statsBefore, statsAfter, talkerStats] = [before.listener, after.listener, after.talker];

    // Entering: from 200 m (not subscribed) to 50 m with the talker speaking all along. Voices
    // fall silent at 100 m, so the new place must be well inside to be heard at all.
    const entering = [];
    for (let i = 0; i < entries; i++) {
      await talker.evaluate('window.gateOpen(false)');
      await place(talkerAccount.steamId, 200, me);
      await page.waitFor(`${remoteVoicesExpression} === 0`, 30_000).catch(() => undefined);
      await talker.evaluate('window.gateOpen(true)');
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
    await talker.evaluate('window.gateOpen(false)');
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
  const talker = await startTalker(group, pagesServer.url, talkerAccount);
  try {
    for (const variant of variants) {
      for (const subject of order) report(await measure(subject, variant, listener, talker, talkerAccount));
    }
  } finally {
    offline();
    await talker.close();
  }
} finally {
  stopEverything();
}
