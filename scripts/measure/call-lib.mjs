// Shared by the call measurements (in-call, connect-under-load, latency): the local stack with tone
// bots, signing in, the two programs compared (the desktop host and Debian's `chromium --app` on
// the same client served by the stack), connecting voice, placing bots and reading the tree's CPU.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { root, sleep } from './startup-lib.mjs';
import { backend, clickButton, connectPage, hasButton } from './soak-lib.mjs';

export const base = 'http://127.0.0.1:8080';
export const call = backend(base);
const { RoomServiceClient } = createRequire(path.join(root, 'devstack/package.json'))('livekit-server-sdk');
export const rooms = new RoomServiceClient('http://127.0.0.1:7880', 'devkey', 'secret');

/** Flags both programs get: fake media devices, and inside a namespace no mDNS-hidden candidates. */
export const mediaFlags = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
];

/** Process groups started here, stopped together (newest first). */
export class Group {
  children = [];
  scratch = mkdtempSync(path.join(os.tmpdir(), 'brakmoor-call-'));

  start(command, args, env = {}) {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
    this.children.push(child);
    return child;
  }

  stop(child) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
    this.children = this.children.filter((c) => c !== child);
  }

  /**
   * Asks every group to end, waits for them (synchronously, so it also works on the way out of a
   * signal handler), then kills what is left. The stack's up.sh starts each service in a session of
   * its own and stops them only when it is asked, not when it is killed.
   */
  stopAll() {
    const children = [...this.children].reverse();
    for (const child of children) signalGroup(child, 'SIGTERM');
    const end = Date.now() + 20_000;
    while (Date.now() < end && children.some(running)) Atomics.wait(pause, 0, 0, 100);
    for (const child of children) this.stop(child);
    rmSync(this.scratch, { recursive: true, force: true });
  }
}

const pause = new Int32Array(new SharedArrayBuffer(4));

function signalGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {}
}

/** Still running: neither gone nor a zombie waiting to be reaped. */
function running(child) {
  try {
    return readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1]?.[0] !== 'Z';
  } catch {
    return false;
  }
}

export async function until(what, check, timeoutMs, everyMs = 500) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(everyMs);
  }
}

/** The local stack with `players` simulated players speaking steady tones. */
export async function startStack(group, players, env = {}) {
  group.start(path.join(root, 'devstack/up.sh'), [], {
    BRAKMOOR_SIM_PLAYERS: String(players),
    BRAKMOOR_BOT_AUDIO: 'tone',
    BRAKMOOR_NO_UPDATES: '1',
    BRAKMOOR_DATA_DIR: path.join(group.scratch, 'stack'),
    ...env,
  });
  await until('the stack', () => call('GET', '/control/state'), 180_000);
}

export async function signIn(name) {
  const code = await call('POST', '/auth/device/code');
  await call('POST', '/control/approve', { name, user_code: code.user_code });
  const approved = await call('POST', '/auth/device/poll', { device_code: code.device_code });
  return { token: approved.token, steamId: approved.user.steam_id, name };
}

let nextPort = 9300 + Math.floor(Math.random() * 400);

/** A build of the desktop host at `binary`, measured under `name`. */
function hostBuild(name, binary) {
  return {
    name,
    launch(group, extraFlags = []) {
      const port = nextPort++;
      const child = group.start(binary, [], {
        XDG_DATA_HOME: mkdtempSync(path.join(group.scratch, 'host-')),
        QTWEBENGINE_REMOTE_DEBUGGING: String(port),
        QTWEBENGINE_CHROMIUM_FLAGS: [...mediaFlags, ...extraFlags].join(' '),
      });
      return { child, port };
    },
  };
}

/**
 * A subject by its name on the command line: "host", "chromium", "NAME=PATH" for another build of
 * the host (e.g. the one before a change, to measure it beside this one), or "NAME=/app/PAGE" for
 * `chromium --app` on another page of the stack's client directory (e.g. an index-main.html whose
 * hashed assets were copied beside this build's: another build of the client, same stack).
 */
export function subjectNamed(name) {
  if (subjects[name]) return subjects[name];
  const other = /^([a-z][\w-]*)=(.+)$/.exec(name);
  if (!other) return undefined;
  if (other[2].startsWith('/app/')) return chromiumAt(other[1], `${base}${other[2]}`);
  return hostBuild(other[1], path.resolve(other[2]));
}

/** `chromium --app` on the client at `url`, measured under `name`. */
function chromiumAt(name, url) {
  return {
    name,
    launch(group, extraFlags = []) {
      const port = nextPort++;
      const child = group.start('/usr/bin/chromium', [
        `--app=${url}`,
        `--user-data-dir=${mkdtempSync(path.join(group.scratch, 'chromium-'))}`,
        `--remote-debugging-port=${port}`,
        '--window-size=480,720',
        '--no-first-run',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
        ...mediaFlags,
        ...extraFlags,
      ]);
      return { child, port };
    },
  };
}

/** The desktop host and `chromium --app` on the stack's copy of the same client. */
export const subjects = {
  host: hostBuild('host', path.join(root, 'build/host/brakmoor-voice')),
  chromium: chromiumAt('chromium', `${base}/app/`),
};

/** Starts `subject`, signs it in with `account` and, unless told otherwise, connects voice. */
export async function openClient(group, subject, account, { connect = true, flags = [], beforeLoad, settings = {} } = {}) {
  const { child, port } = subject.launch(group, flags);
  const page = await connectPage(port);
  await page.waitFor(`document.readyState === 'complete' && !location.href.startsWith('about:')`, 60_000);
  await page.evaluate(`
    localStorage.setItem('brakmoor-voice-settings', JSON.stringify(${JSON.stringify({ ...settings, onboardingComplete: true })}));
    localStorage.setItem('brakmoor_client_token', ${JSON.stringify(account.token)});`);
  if (beforeLoad) await beforeLoad(page);
  await page.send('Page.reload');
  await page.waitFor(`document.querySelector('h2.user-name')?.textContent === ${JSON.stringify(account.name)}`, 60_000);
  if (connect) await connectVoice(page);
  return { child, page };
}

export async function connectVoice(page, timeoutMs = 60_000) {
  await clickButton(page, 'Voice verbinden');
  await page.waitFor(hasButton('Voice trennen'), timeoutMs);
}

/** Adds `count` simulated players whose bots publish a voice but never send a sound. */
export async function addSilentSims(count) {
  for (let i = 0; i < count; i++) await call('POST', '/control/players', { silent: true });
}

/**
 * Puts `near` simulated players 10–30 m from the listener (their roaming keeps them within
 * 100 m), `talking` of them speaking and the rest silent ones (see `addSilentSims`), and every
 * other one 400–900 m away; returns the near ones' ids.
 */
export async function arrange(steamId, near, talking = near) {
  const state = await until(
    'the listener in the world',
    async () => {
      const s = await call('GET', '/control/state');
      return s.players.some((p) => p.steam_id === steamId && p.online) ? s : undefined;
    },
    30_000,
  );
  const me = state.players.find((p) => p.steam_id === steamId).position;
  const sims = state.players.filter((p) => p.kind === 'sim');
  const quiet = sims.filter((p) => p.silent);
  const loud = sims.filter((p) => !p.silent);
  const chosen = [...loud.slice(0, talking), ...quiet.slice(0, near - talking)];
  const around = (from, to) => {
    const angle = Math.random() * 2 * Math.PI;
    const d = (from + Math.random() * (to - from)) * 100;
    return { x: me.x + Math.cos(angle) * d, z: me.z + Math.sin(angle) * d };
  };
  for (const sim of sims) {
    const position = chosen.includes(sim) ? around(10, 30) : around(400, 900);
    await call('POST', '/control/place', { steam_id: sim.steam_id, position });
  }
  return { room: state.room, near: chosen.map((s) => s.steam_id) };
}

/** How many of `ids` are in the room with a published track. */
export async function publishing(room, ids) {
  const present = new Set((await rooms.listParticipants(room)).filter((p) => p.tracks.length > 0).map((p) => p.identity));
  return ids.filter((id) => present.has(id)).length;
}

/** Remote voices the client plays: each has a hidden, muted media element of its own. */
export const remoteVoicesExpression = `[...document.querySelectorAll('audio, video')].filter((e) => e.muted).length`;

export function windowsOf(pid) {
  try {
    return execFileSync('xdotool', ['search', '--pid', String(pid), '--onlyvisible', '--name', '.'])
      .toString()
      .trim()
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

/** Minimises every window of the process tree under `pid` (Chromium's windows belong to its browser process). */
export function minimise(pid) {
  const windows = windowsOf(pid);
  for (const w of windows) execFileSync('xdotool', ['windowminimize', w]);
  return windows;
}

export function restore(windows) {
  for (const w of windows) {
    try {
      execFileSync('xdotool', ['windowactivate', w], { stdio: 'ignore' });
    } catch {
      execFileSync('xdotool', ['windowmap', w]);
    }
  }
}

export function loadAverage() {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

export const percentile = (xs, p) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
};
