// "Entering range → audible" when the talker is our client and its microphone rests (see ./mic-wake
// for the display): the talker (our client in `chromium --app`, push-to-talk on F8, a fake microphone
// playing a steady tone) stands alone until its microphone rests; the listener (our client with the
// onset probe) comes within 50 m; 0.5 s later the talker presses push-to-talk. Measured: from the
// press, and from entering, to the first sample at the listener's ear. The anchor in the same run:
// the same, but the talker's microphone awake beforehand (the listener waited at 120 m: within the
// 125 m the microphone wakes for, outside the 110 m a voice is subscribed at).
import { mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sleep } from './startup-lib.mjs';
import { Group, call, loadAverage, openClient, percentile, remoteVoicesExpression, signIn, startStack, subjectNamed, until } from './call-lib.mjs';
import { place, probeSource } from './voice-probe.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const entries = Number(option('--entries', 10));
const listenerSubject = subjectNamed(String(option('--listener', 'chromium')));
const PRESS_AFTER_MS = 500;
const RESTING_TEXT = 'Mikrofon ruht – niemand in Hörweite';
if (!(entries > 0) || !listenerSubject) {
  console.error('usage: mic-wake [--entries N (10)] [--listener chromium|host|NAME=HOST_BINARY]');
  process.exit(2);
}

/** A steady 440 Hz tone, 10 s of 48 kHz mono 16-bit PCM (Chromium loops it). */
function toneFile() {
  const rate = 48_000;
  const samples = rate * 10;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) wav.writeInt16LE(Math.round(Math.sin((2 * Math.PI * 440 * i) / rate) * 12_000), 44 + i * 2);
  const file = path.join(mkdtempSync(path.join(os.tmpdir(), 'mic-wake-')), 'tone.wav');
  writeFileSync(file, wav);
  return file;
}

const key = (page, type) => page.send('Input.dispatchKeyEvent', { type, key: 'F8', code: 'F8', windowsVirtualKeyCode: 119, nativeVirtualKeyCode: 119 });
const restingShown = (page) => page.evaluate(`document.body.innerText.includes(${JSON.stringify(RESTING_TEXT)})`);

/** One entry: the talker's microphone resting (or awake), the listener comes near, the press. */
async function entry(talker, listener, ids, me, resting) {
  // Out of reach first (unsubscribed); the awake case then waits at 120 m, where the voice stays
  // unsubscribed but the talker's microphone is taken.
  await place(ids.talker, 200, me);
  await listener.waitFor(`${remoteVoicesExpression} === 0`, 30_000);
  if (!resting) await place(ids.talker, 120, me);
  await until('the talker’s microphone ' + (resting ? 'resting' : 'awake'), async () => ((await restingShown(talker)) === resting ? true : undefined), 30_000, 200);
  await sleep(1000);
  await listener.evaluate('window.__probe.onsets.length = 0');
  const entered = Date.now();
  await place(ids.talker, 50, me);
  await sleep(entered + PRESS_AFTER_MS - Date.now());
  const pressed = Date.now();
  await key(talker, 'rawKeyDown');
  const first = await until('audible', async () => (await listener.evaluate('window.__probe.onsets[0] ?? null')) ?? undefined, 10_000, 10).catch(() => null);
  await key(talker, 'keyUp');
  await sleep(800);
  if (!first) return null;
  const ear = first.wall + first.outputLatencyMs;
  return { fromPress: ear - pressed, fromEntering: ear - entered };
}

const group = new Group();
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => (group.stopAll(), process.exit(130)));
try {
  console.log(`mic-wake: ${entries} entries each, talker chromium (our client), listener ${listenerSubject.name}, press ${PRESS_AFTER_MS} ms after entering`);
  await startStack(group, 0, { BRAKMOOR_NO_BOTS: '1' });
  const listenerAccount = await signIn('Messung Mara');
  const talkerAccount = await signIn('Messung Tala');
  const talker = (
    await openClient(group, subjectNamed('chromium'), talkerAccount, {
      flags: [`--use-file-for-fake-audio-capture=${toneFile()}`],
      settings: { talkMode: 'ptt', pttShortcut: 'F8', noiseSuppression: false },
    })
  ).page;
  const listener = (
    await openClient(group, listenerSubject, listenerAccount, {
      beforeLoad: async (p) => {
        await p.send('Page.enable');
        await p.send('Page.setBypassCSP', { enabled: true });
        await p.send('Page.addScriptToEvaluateOnNewDocument', { source: probeSource({ playoutDelayHint: null, jitterBufferTarget: null }) });
      },
    })
  ).page;
  const me = (await call('GET', '/control/state')).players.find((p) => p.steam_id === listenerAccount.steamId).position;
  const ids = { talker: talkerAccount.steamId };
  const results = { resting: [], awake: [] };
  for (let i = 0; i < entries; i++) {
    for (const mode of ['awake', 'resting']) {
      const r = await entry(talker, listener, ids, me, mode === 'resting');
      if (r) results[mode].push(r);
    }
  }
  const f = (xs) => `p50 ${Math.round(percentile(xs, 50))} ms, p95 ${Math.round(percentile(xs, 95))} ms`;
  for (const mode of ['awake', 'resting']) {
    const rs = results[mode];
    console.log(`${mode.padEnd(8)} ${rs.length}/${entries} heard  press→ear ${f(rs.map((r) => r.fromPress))}  entering→ear ${f(rs.map((r) => r.fromEntering))}`);
  }
  const ratio = (p) => percentile(results.resting.map((r) => r.fromPress), p) / percentile(results.awake.map((r) => r.fromPress), p);
  console.log(`resting / awake press→ear: p50 ${ratio(50).toFixed(2)}, p95 ${ratio(95).toFixed(2)}  load ${loadAverage()}`);
} finally {
  group.stopAll();
}
