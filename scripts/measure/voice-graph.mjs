// What each node of a remote voice's chain costs: headless Chromium plays 20 stream-fed voices
// (tones through a MediaStream, as received tracks arrive) through growing chains — source only
// (the anchor), + panner, + gain, + analyser (2048 and 256) — in turn, repeated, and reads the CPU
// of the browser's whole process tree from /proc. Ratios are against the anchor of the same round.
// Usage: node scripts/measure/voice-graph.mjs [--voices 20] [--seconds 15] [--rounds 3]
import { createRequire } from 'node:module';
import path from 'node:path';
import { root, sleep } from './startup-lib.mjs';
import { treeCpuS } from './soak-lib.mjs';
import { loadAverage, percentile } from './call-lib.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return Number(at < 0 ? fallback : process.argv[at + 1]);
};
const voices = option('--voices', 20);
const seconds = option('--seconds', 15);
const rounds = option('--rounds', 3);
const chains = {
  'source only': [],
  '+ panner': ['panner'],
  '+ panner, gain': ['panner', 'gain'],
  '+ panner, gain, analyser 2048': ['panner', 'gain', 'analyser2048'],
  '+ panner, gain, analyser 256': ['panner', 'gain', 'analyser256'],
};

const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const server = await chromium.launchServer({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'],
});
const pid = server.process().pid;
const browser = await chromium.connect(server.wsEndpoint());
const page = await browser.newPage();
await page.setContent('<title>voice graph</title>');
await page.evaluate(() => {
  const ctx = new AudioContext({ latencyHint: 'interactive' });
  const master = ctx.createGain();
  master.connect(ctx.destination);
  // The voices' streams, made once: each a tone into its own MediaStream, played by a muted element.
  const streams = [];
  window.setup = (count) => {
    for (let i = 0; i < count; i++) {
      const tone = ctx.createOscillator();
      tone.frequency.value = 200 + i * 20;
      const out = ctx.createMediaStreamDestination();
      tone.connect(out);
      tone.start();
      const el = document.createElement('audio');
      el.srcObject = out.stream;
      el.muted = true;
      void el.play();
      streams.push(out.stream);
    }
  };
  let nodes = [];
  let poll = 0;
  window.build = (parts) => {
    for (const n of nodes) n.disconnect();
    clearInterval(poll);
    nodes = [];
    const analysers = [];
    for (const stream of streams) {
      let last = ctx.createMediaStreamSource(stream);
      nodes.push(last);
      for (const part of parts) {
        let node;
        if (part === 'panner') {
          node = ctx.createPanner();
          node.panningModel = 'equalpower';
          node.positionX.value = 1;
          node.positionZ.value = -2;
        } else if (part === 'gain') {
          node = ctx.createGain();
        } else {
          node = ctx.createAnalyser();
          node.fftSize = part === 'analyser256' ? 256 : 2048;
          analysers.push(node);
        }
        last.connect(node);
        nodes.push(node);
        last = node;
      }
      last.connect(master);
    }
    // The read-out polls every analyser as the screen does (80 ms).
    poll = setInterval(() => {
      for (const a of analysers) a.getByteTimeDomainData(new Uint8Array(a.fftSize));
    }, 80);
  };
  return ctx.resume();
});
await page.evaluate((n) => window.setup(n), voices);

const results = Object.fromEntries(Object.keys(chains).map((k) => [k, []]));
console.log(`voice-graph: ${voices} voices, ${seconds} s per chain, ${rounds} rounds; load ${loadAverage()}`);
for (let r = 0; r < rounds; r++) {
  for (const [name, parts] of Object.entries(chains)) {
    await page.evaluate((p) => window.build(p), parts);
    await sleep(2000);
    const cpu0 = treeCpuS(pid);
    const t0 = performance.now();
    await sleep(seconds * 1000);
    results[name].push((100 * (treeCpuS(pid) - cpu0)) / ((performance.now() - t0) / 1000));
  }
}
const anchor = percentile(results['source only'], 50);
for (const [name, xs] of Object.entries(results)) {
  const m = percentile(xs, 50);
  console.log(`${name.padEnd(32)} median CPU ${m.toFixed(1).padStart(5)} % of one core  (× ${(m / anchor).toFixed(2)} of source only)`);
}
console.log(`load ${loadAverage()}`);
await browser.close();
await server.close();
