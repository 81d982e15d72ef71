// Voice under loss, delay and jitter (see ./network for the display): the latency measurement's
// talker and listeners, with the listener's media to and from the voice server shaped by netshape.
// One listener process per program and variant goes through every profile in turn, the unshaped
// anchor first, so each figure's ratio to the anchor is free of the offset a new process brings.
import { Group, loadAverage, openClient, signIn, startStack, subjectNamed } from './call-lib.mjs';
import { shapeListener } from './netshape-lib.mjs';
import { bringTalkerNear, playBursts, probeSource, servePages, startTalker, stayOnline } from './voice-probe.mjs';
import { report } from './network-report.mjs';

// Per direction (down: server → listener, up: listener → server), netshape's model options.
const both = (args) => ({ down: args, up: args });
const profiles = {
  unshaped: { about: 'nothing shaped (the anchor)', ...both(null) },
  loss3: { about: '3 % random loss', ...both(['--loss', '3']) },
  bursty10: { about: '10 % bursty loss, mean run 2.5 packets', ...both(['--bursty', '10,2.5']) },
  delay40: { about: '40 ± 15 ms one way, normal jitter', ...both(['--delay', '40', '--jitter', '15', '--normal']) },
  badwifi: { about: 'bad Wi-Fi: 30 ± 20 ms, normal jitter, 5 % bursty loss (mean run 2)', ...both(['--delay', '30', '--jitter', '20', '--normal', '--bursty', '5,2']) },
};

const trial = (value) => [`--force-fieldtrials=${value}`];
// What we can set: the talker's engine switches, the listener's, and the listener's receivers.
const variants = {
  default: { about: 'as shipped' },
  red2: { about: 'talker sends RED with 2 redundant frames', talker: trial('WebRTC-Audio-Red-For-Opus/Enabled-2/') },
  red3: { about: 'talker sends RED with 3 redundant frames', talker: trial('WebRTC-Audio-Red-For-Opus/Enabled-3/') },
  nored: { about: 'talker without RED (publish option red: false)', publish: { red: false } },
  jb80: { about: 'listener jitter-buffer target 80 ms', receiver: { jitterBufferTarget: 80, playoutDelayHint: 0.08 } },
};

const usage = `usage: scripts/netns-run.sh scripts/measure/network [--bursts N (60)] [--warmup N (8)]
         [--profiles ${Object.keys(profiles).join(',')}] [--subjects host,chromium,NAME=HOST_BINARY]
         [--variants ${Object.keys(variants).join(',')} (default)] [--talker chromium|host|NAME=HOST_BINARY]
         [--directions down,up] [--seed N (1)]
profiles: ${Object.entries(profiles).map(([k, p]) => `\n  ${k.padEnd(9)} ${p.about}`).join('')}
variants: ${Object.entries(variants).map(([k, v]) => `\n  ${k.padEnd(11)} ${v.about}`).join('')}`;

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const list = (name, fallback) => String(option(name, fallback)).split(',').filter(Boolean);
const settings = {
  bursts: Number(option('--bursts', 60)),
  warmup: Number(option('--warmup', 8)),
  profiles: list('--profiles', Object.keys(profiles).join(',')),
  subjects: list('--subjects', 'host,chromium').map(subjectNamed),
  variants: list('--variants', 'default'),
  talker: String(option('--talker', 'chromium')),
  directions: list('--directions', 'down,up'),
  seed: Number(option('--seed', 1)),
};
const valid =
  settings.bursts > 0 &&
  settings.warmup >= 0 &&
  settings.profiles.every((p) => profiles[p]) &&
  settings.subjects.every(Boolean) &&
  settings.variants.every((v) => variants[v]) &&
  (settings.talker === 'chromium' || subjectNamed(settings.talker)) &&
  settings.directions.every((d) => d === 'down' || d === 'up');
if (process.argv.includes('--help') || !valid) {
  console[valid ? 'log' : 'error'](usage);
  process.exit(valid ? 0 : 2);
}
// The unshaped anchor always runs, and first.
settings.profiles = ['unshaped', ...settings.profiles.filter((p) => p !== 'unshaped')];

/** Every run so far; the first variant's are the "before" of the others. */
const measured = [];
const rtcUdpPort = 7882; // devstack/up.sh: LIVEKIT_PORT + 2
const pagesServer = await servePages();
const group = new Group();
const stopEverything = () => (group.stopAll(), pagesServer.close());
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (stopEverything(), process.exit(130)));

/** One profile on an open listener: shaping on, warm-up bursts, the measured bursts, shaping off. */
async function measureProfile(page, talker, name) {
  const shape = {};
  for (const d of settings.directions) shape[d] = profiles[name][d];
  const { ports } = await page.evaluate('window.__probe.stats()');
  const stop = await shapeListener(ports, rtcUdpPort, shape, settings.seed);
  try {
    if (settings.warmup > 0) await playBursts(page, talker, settings.warmup);
    const run = await playBursts(page, talker, settings.bursts);
    return { profile: name, ports, ...run, load: loadAverage(), tallies: await stop() };
  } catch (err) {
    await stop();
    throw err;
  }
}

/** Every profile in turn on one listener process of `subject` with the variant's settings. */
async function measureListener(subject, variantName, listener, talker, talkerAccount) {
  const variant = variants[variantName];
  const receiver = { playoutDelayHint: null, jitterBufferTarget: null, ...variant.receiver };
  const { child, page } = await openClient(group, subject, listener, {
    flags: variant.listener ?? [],
    beforeLoad: async (p) => {
      await p.send('Page.enable');
      await p.send('Page.setBypassCSP', { enabled: true });
      await p.send('Page.addScriptToEvaluateOnNewDocument', { source: probeSource(receiver) });
    },
  });
  const runs = [];
  try {
    await bringTalkerNear(page, talker, listener, talkerAccount);
    for (const name of settings.profiles) {
      const run = await measureProfile(page, talker, name);
      runs.push({ subject: subject.name, variant: variantName, ...run });
      const before = measured.find((r) => r.subject === subject.name && r.profile === name);
      report(runs.at(-1), runs[0], before);
    }
  } finally {
    page.close();
    group.stop(child);
    measured.push(...runs);
  }
}

const talkerKey = (v) => JSON.stringify([variants[v].talker ?? [], variants[v].publish ?? {}]);
// What the voice client publishes with (web/voice/roomOptions.ts): speech bitrate, DTX, RED.
const clientPublish = { audioPreset: { maxBitrate: 24_000 }, dtx: true, red: true };

async function main() {
  console.log(
    `network: ${settings.bursts} bursts (+${settings.warmup} warm-up) per profile; profiles ${settings.profiles.join(', ')}; ` +
      `listeners ${settings.subjects.map((s) => s.name).join(', ')}; variants ${settings.variants.join(', ')}; talker ${settings.talker}; ` +
      `shaped ${settings.directions.join(' and ')}; load ${loadAverage()}`,
  );
  await startStack(group, 0, { BRAKMOOR_NO_BOTS: '1' });
  const listener = await signIn('Messung Mara');
  const talkerAccount = await signIn('Messung Tala');
  const offline = stayOnline(talkerAccount);
  let talker = null;
  let talkerFor = null;
  try {
    for (const variant of settings.variants) {
      if (talkerFor !== talkerKey(variant)) {
        await talker?.close();
        const { talker: flags = [], publish = {} } = variants[variant];
        talker = await startTalker(group, pagesServer.url, talkerAccount, { program: settings.talker, flags, publishOptions: { ...clientPublish, ...publish } });
        talkerFor = talkerKey(variant);
      }
      for (const subject of settings.subjects) await measureListener(subject, variant, listener, talker, talkerAccount);
    }
  } finally {
    offline();
    await talker?.close();
  }
}

try {
  await main();
  console.log(`load at the end ${loadAverage()}`);
} finally {
  stopEverything();
}
