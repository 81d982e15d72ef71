// The soak itself (see ./soak, which provides the X display and window manager): the local
// stack with 100 simulated players, the real host signed in with voice connected, 30 talking
// players within 100 m and the rest far away and silent; readings every interval, minimised,
// then visible.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pssByKind, rendererMallocMiB, root, sleep, totalMiB } from './startup-lib.mjs';
import { backend, clickButton, connectPage, hasButton, slope, treeCpuS } from './soak-lib.mjs';
import { growth, largest, memoryDump } from './memory-infra.mjs';
import { raisePriority, starve } from './starve.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  const value = at < 0 ? fallback : Number(process.argv[at + 1]);
  if (!(value > 0)) throw new Error(`${name} needs a positive number`);
  return value;
};
const hostAt = process.argv.indexOf('--host');
// Another build of the host, e.g. the Linux release's launcher (build/bundle/brakmoor-voice/brakmoor-voice).
const hostBinary = hostAt < 0 ? path.join(root, 'build/host/brakmoor-voice') : path.resolve(process.argv[hostAt + 1]);
// Environment for the host only, e.g. "MALLOC_TRIM_THRESHOLD_=131072" to try an allocator setting.
const envAt = process.argv.indexOf('--host-env');
const hostEnv = Object.fromEntries(
  (envAt < 0 ? '' : process.argv[envAt + 1]).split(/\s+/).filter(Boolean).map((kv) => kv.split('=', 2)),
);
const minutes = option('--minutes', 10);
const visibleMinutes = option('--visible-minutes', 2);
const intervalS = option('--interval', 30);
// A starved stretch after the minimised phase, then as long again minimised with the cores free:
// does what the engine takes while starved come back?
const starveMinutes = process.argv.includes('--starve-minutes') ? option('--starve-minutes', 0) : 0;
const players = 100;
const talking = 30;
const base = 'http://127.0.0.1:8080';
const call = backend(base);
const { RoomServiceClient } = createRequire(path.join(root, 'devstack/package.json'))('livekit-server-sdk');
const scratch = mkdtempSync(path.join(os.tmpdir(), 'brakmoor-soak-'));
const children = [];

function startGroup(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
  children.push(child);
  return child;
}

function stopAll() {
  for (const child of children.reverse()) {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {}
  }
}

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(500);
  }
}

async function startStack() {
  startGroup(path.join(root, 'devstack/up.sh'), [], {
    BRAKMOOR_SIM_PLAYERS: '0',
    BRAKMOOR_NO_UPDATES: '1',
    BRAKMOOR_DATA_DIR: path.join(scratch, 'stack'),
  });
  await until('the stack', () => call('GET', '/control/state'), 180_000);
}

async function signIn(name) {
  const code = await call('POST', '/auth/device/code');
  await call('POST', '/control/approve', { name, user_code: code.user_code });
  const approved = await call('POST', '/auth/device/poll', { device_code: code.device_code });
  return { token: approved.token, steamId: approved.user.steam_id };
}

async function startHost(token, name) {
  const debugPort = 9300 + Math.floor(Math.random() * 400);
  const host = startGroup(hostBinary, [], {
    ...hostEnv,
    XDG_DATA_HOME: path.join(scratch, 'host'),
    QTWEBENGINE_REMOTE_DEBUGGING: String(debugPort),
    QTWEBENGINE_CHROMIUM_FLAGS: [
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      // Inside a network namespace the SFU cannot use mDNS-hidden candidates.
      '--disable-features=WebRtcHideLocalIpsWithMdns',
    ].join(' '),
  });
  const page = await connectPage(debugPort);
  await page.waitFor(`document.readyState === 'complete'`);
  await page.evaluate(`
    localStorage.setItem('brakmoor-voice-settings', JSON.stringify({ onboardingComplete: true }));
    localStorage.setItem('brakmoor_client_token', ${JSON.stringify(token)});`);
  await page.send('Page.reload');
  await page.waitFor(`document.querySelector('h2.user-name')?.textContent === ${JSON.stringify(name)}`, 60_000);
  await clickButton(page, 'Voice verbinden');
  await page.waitFor(hasButton('Voice trennen'), 60_000);
  return { host, page, debugPort };
}

/**
 * Adds the 100 simulated players around the listener: 30 talking within 10–30 m (so their
 * roaming keeps them inside 100 m), the other 70 far away (400–900 m) and silent, as players
 * who are in the room but not talking. Silent bots send nothing, so the machine's cores go to
 * the host and the voices it hears rather than to 70 encoders nobody listens to. Three of every
 * ten are talkers, so each bot process holds a few of them and they join among the first.
 */
async function populate(steamId) {
  const state = await until('the listener in the world', async () => {
    const s = await call('GET', '/control/state');
    return s.players.some((p) => p.steam_id === steamId && p.online) ? s : undefined;
  }, 30_000);
  const me = state.players.find((p) => p.steam_id === steamId).position;
  const around = (from, to) => {
    const angle = Math.random() * 2 * Math.PI;
    const d = (from + Math.random() * (to - from)) * 100;
    return { x: me.x + Math.cos(angle) * d, z: me.z + Math.sin(angle) * d };
  };
  const near = [];
  for (let i = 0; i < players; i++) {
    const talks = i % 10 < (10 * talking) / players;
    const body = { name: `Soak ${i + 1}`, position: talks ? around(10, 30) : around(400, 900), silent: !talks };
    const added = await call('POST', '/control/players', body);
    if (talks) near.push(String(added.steam_id));
  }
  return { room: state.room, near };
}

async function inRoom(rooms, room, ids) {
  const present = new Set((await rooms.listParticipants(room)).filter((p) => p.tracks.length > 0).map((p) => p.identity));
  return ids.filter((id) => present.has(id)).length;
}

function windowsOf(pid) {
  try {
    return execFileSync('xdotool', ['search', '--pid', String(pid), '--onlyvisible', '--name', '.']).toString().trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/** Brings a minimised window back: activation where the window manager offers it, else mapping. */
function restore(window) {
  try {
    execFileSync('xdotool', ['windowactivate', window], { stdio: 'ignore' });
  } catch {
    execFileSync('xdotool', ['windowmap', window]);
  }
}

/** `promise`'s value, or `late` when it has not settled within 5 s or failed. */
function inTime(promise, late) {
  return Promise.race([promise.catch(() => late), sleep(5000).then(() => late)]);
}

async function readings(phase, minutesLong, ctx, rows) {
  const { page, host, rooms, room, near } = ctx;
  const steps = Math.round((minutesLong * 60) / intervalS);
  let cpuBefore = treeCpuS(host.pid);
  let wallBefore = performance.now();
  for (let i = 1; i <= steps; i++) {
    await sleep(intervalS * 1000);
    // A starved renderer answers late; the reading keeps its pace and leaves out what came late.
    const heap = await inTime(page.send('Runtime.getHeapUsage'), { usedSize: NaN });
    // What the page holds beside the heap: documents, nodes, listeners, and the media elements
    // (one hidden element per subscribed voice) — a leak of any of them shows here first.
    const dom = await inTime(page.send('Memory.getDOMCounters'), {});
    const media = await inTime(page.evaluate(`document.querySelectorAll('audio, video').length`), NaN);
    const cpuNow = treeCpuS(host.pid);
    const wallNow = performance.now();
    const kinds = pssByKind(host.pid);
    const row = {
      phase,
      t: (rows.length + 1) * intervalS,
      heapMiB: heap.usedSize / 2 ** 20,
      pssMiB: totalMiB(kinds),
      kinds,
      cpuPct: (100 * (cpuNow - cpuBefore)) / ((wallNow - wallBefore) / 1000),
      visibility: await inTime(page.evaluate('document.visibilityState'), '?'),
      voices: await inRoom(rooms, room, near).catch(() => NaN),
      dom: `nodes ${dom.nodes ?? '?'}, listeners ${dom.jsEventListeners ?? '?'}, documents ${dom.documents ?? '?'}, media elements ${media}`,
    };
    cpuBefore = cpuNow;
    wallBefore = wallNow;
    rows.push(row);
    console.log(
      `${phase.padEnd(9)} ${String(row.t).padStart(5)} s  heap ${row.heapMiB.toFixed(1).padStart(6)} MiB  ` +
        `PSS ${row.pssMiB.toFixed(0).padStart(5)} MiB  CPU ${row.cpuPct.toFixed(1).padStart(5)} %  ` +
        `${row.visibility}, ${row.voices}/${talking} near voices publishing\n` +
        `          PSS by process: ${[...kinds].map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ')}; ` +
        `the renderer's malloc heaps ${rendererMallocMiB(host.pid).toFixed(0)}; page: ${row.dom}`,
    );
  }
}

function summary(rows) {
  const minimised = rows.filter((r) => r.phase === 'minimised');
  const late = minimised.filter((r) => r.t > 120).map((r) => [r.t / 60, r]);
  const per = (key) => slope(late.map(([x, r]) => [x, r[key]]));
  const mean = (list) => list.reduce((s, r) => s + r.cpuPct, 0) / list.length;
  const visible = rows.filter((r) => r.phase === 'visible');
  console.log(
    `\nslopes while minimised, after the first two minutes (${late.length} readings): ` +
      `JS heap ${per('heapMiB').toFixed(2)} MiB/min, PSS ${per('pssMiB').toFixed(2)} MiB/min`,
  );
  const kinds = new Set(late.flatMap(([, r]) => [...r.kinds.keys()]));
  const byKind = [...kinds].map((k) => `${k} ${slope(late.map(([x, r]) => [x, r.kinds.get(k) ?? 0])).toFixed(2)}`);
  console.log(`PSS slopes by process (MiB/min): ${byKind.join(', ')}`);
  console.log(
    `CPU of the host tree: minimised ${mean(minimised).toFixed(1)} %, visible ${mean(visible).toFixed(1)} % ` +
      `(ratio ${(mean(minimised) / mean(visible)).toFixed(2)}; % of one core)`,
  );
}

/** The largest allocators at the last dump, and what changed from each dump to the next. */
function reportDumps(dumps) {
  const taken = dumps.filter(([, d]) => d);
  if (taken.length < 2) return;
  console.log(`\nthe engine's largest allocators at the end:\n  ${largest(taken.at(-1)[1]).join('\n  ')}`);
  for (let i = 1; i < taken.length; i++) {
    const [from, before] = taken[i - 1];
    const [to, after] = taken[i];
    console.log(`the engine's allocators from ${from} to ${to} (largest changes):\n  ${growth(before, after).join('\n  ')}`);
  }
}

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    stopAll();
    process.exit(130);
  });
}

try {
  console.log(`soak: ${players} players, ${talking} talking nearby; ${minutes} min minimised, ${visibleMinutes} min visible; host ${hostBinary}${envAt < 0 ? '' : ` with ${process.argv[envAt + 1]}`}`);
  await startStack();
  const name = 'Soak Sigrun';
  const { token, steamId } = await signIn(name);
  const { host, page, debugPort } = await startHost(token, name);
  const { room, near } = await populate(steamId);
  const rooms = new RoomServiceClient('http://127.0.0.1:7880', 'devkey', 'secret');
  const ready = await until('the near voices in the room', async () => (await inRoom(rooms, room, near)) >= talking, 300_000).catch(() => false);
  if (!ready) console.log(`only ${await inRoom(rooms, room, near)} of ${talking} near voices joined; measuring anyway`);
  const windows = windowsOf(host.pid);
  if (windows.length === 0) throw new Error('no window of the host found');
  // A window that has only just been mapped sometimes ignores the first request; ask again.
  for (let attempt = 1; ; attempt++) {
    for (const w of windows) execFileSync('xdotool', ['windowminimize', w]);
    const hidden = await page.waitFor(`document.visibilityState === 'hidden'`, 5_000).then(() => true, () => false);
    if (hidden) break;
    if (attempt === 6) throw new Error('the host window would not minimise');
  }
  const rows = [];
  const ctx = { page, host, rooms, room, near };
  // The engine's allocators at the start and the end of each minimised phase: what grows.
  const dump = () => memoryDump(debugPort).catch((e) => (console.log(`no memory dump: ${e.message}`), null));
  const dumps = [['start', await dump()]];
  await readings('minimised', minutes, ctx, rows);
  dumps.push(['minimised', await dump()]);
  if (starveMinutes > 0) {
    // The readings must go on while the machine starves: this process is given a higher
    // priority than the busy loops.
    raisePriority();
    const stop = starve();
    try {
      await readings('starved', starveMinutes, ctx, rows);
      dumps.push(['starved', await dump()]);
    } finally {
      stop();
    }
    await readings('recovered', starveMinutes, ctx, rows);
    dumps.push(['recovered', await dump()]);
  }
  reportDumps(dumps);
  for (const w of windows) restore(w);
  await page.waitFor(`document.visibilityState === 'visible'`, 10_000);
  await readings('visible', visibleMinutes, ctx, rows);
  summary(rows);
  page.close();
} finally {
  stopAll();
  await sleep(3000);
  rmSync(scratch, { recursive: true, force: true });
}
