import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  freshDataHome,
  hostBinary,
  invokeExpression,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';

const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();
const xprop = (...args: string[]) => execFileSync('xprop', args).toString();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Polls `check` until it holds (a generous bound: the machine may be busy). */
async function eventually(check: () => boolean, what: string, bound = 30_000): Promise<void> {
  const end = Date.now() + bound;
  while (Date.now() < end) {
    if (check()) return;
    await sleep(100);
  }
  throw new Error(`never happened: ${what}`);
}

/** The socket the program listens on for a later start, as it derives it (per user and data folder). */
function instanceSocket(dataHome: string): string {
  const dataFolder = path.join(dataHome, 'com.brakmoor.voice');
  const digest = createHash('sha256')
    .update(`${process.getuid?.() ?? 0}\n${dataFolder}`)
    .digest('hex')
    .slice(0, 16);
  const runtime = process.env.XDG_RUNTIME_DIR;
  const folder = runtime && existsSync(runtime) ? runtime : tmpdir();
  return path.join(folder, `brakmoor-voice-${digest}.sock`);
}

/** Starts the program once more with the same data folder; resolves with its exit code. */
function startAgain(dataHome: string): { child: ChildProcess; exited: Promise<number | null> } {
  const child = spawn(hostBinary, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: 'ignore',
  });
  return { child, exited: new Promise((resolve) => child.on('exit', (code) => resolve(code))) };
}

function withinBound<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  return Promise.race([
    promise,
    sleep(ms).then(() => {
      throw new Error(`${what} took longer than ${ms} ms`);
    }),
  ]);
}

const activeWindow = () => {
  const match = /window id # (0x[0-9a-f]+)/.exec(xprop('-root', '_NET_ACTIVE_WINDOW'));
  return match ? Number.parseInt(match[1]!, 16) : 0;
};
const wmState = (window: string) => xprop('-id', window, 'WM_STATE');

/** Listens to "ptt-state" over the raw transport and collects the states on window. */
const collectPttStates = `new Promise((resolve) => {
  window.__pttStates = [];
  const host = window.__BRAKMOOR_HOST__;
  host.subscribe((text) => {
    const m = JSON.parse(text);
    if (m.kind === 'callback' && m.id === 778001) window.__pttStates.push(m.payload.payload.state);
    if (m.kind === 'result' && m.id === 778002) resolve(m.ok);
  });
  host.post(JSON.stringify({ id: 778002, cmd: 'plugin:event|listen', args: { event: 'ptt-state', target: { kind: 'Any' }, handler: 778001 } }));
})`;

// A window manager, so that the window can be minimised, activated and closed as on a desktop.
let windowManager: ChildProcess;
beforeAll(() => {
  windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
});
afterAll(() => {
  windowManager.kill();
});

describe('one program at a time', () => {
  let host: RunningHost | undefined;
  afterAll(async () => {
    if (host) await stopHost(host);
  });

  it('a second start brings the minimised window to the front and ends with 0; one key watch', async () => {
    const home = freshDataHome();
    host = await startHost(home);
    const window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Brakmoor$');
    xdotool('windowminimize', '--sync', window);
    await eventually(() => wmState(window).includes('Iconic'), 'the window is minimised');

    const again = startAgain(home);
    expect(await withinBound(again.exited, 60_000, 'the second start')).toBe(0);
    await eventually(() => wmState(window).includes('Normal'), 'the window is shown again');
    await eventually(() => activeWindow() === Number(window), 'the window is the active one');
    expect(host.child.exitCode).toBeNull();

    // Only the first program watches the key: one press, one "Pressed".
    expect(await host.page.evaluate(collectPttStates)).toBe(true);
    expect(
      await host.page.evaluate(invokeExpression('set_ptt_passthrough', { shortcut: 'F7' })),
    ).toEqual({ ok: true, value: null });
    xdotool('key', 'F7');
    await host.page.waitFor(`window.__pttStates.length === 2`);
    await sleep(500);
    expect(await host.page.evaluate(`window.__pttStates`)).toEqual(['Pressed', 'Released']);
    await stopHost(host);
    host = undefined;
  });

  it('a socket left behind by a killed program does not block the next start', async () => {
    const home = freshDataHome();
    const killed = await startHost(home);
    killed.child.kill('SIGKILL');
    await killed.exited;
    killed.page.close();
    expect(statSync(instanceSocket(home)).isSocket()).toBe(true);

    host = await startHost(home);
    expect(await host.page.evaluate(invokeExpression('plugin:app|version', {}))).toMatchObject({
      ok: true,
    });
    // And that program in turn answers a later start.
    const again = startAgain(home);
    expect(await withinBound(again.exited, 60_000, 'the second start')).toBe(0);
    expect(host.child.exitCode).toBeNull();
    await stopHost(host);
    host = undefined;
  });
});

describe('tray without a system tray', () => {
  let host: RunningHost;
  beforeAll(async () => {
    host = await startHost(freshDataHome());
  });
  afterAll(async () => {
    await stopHost(host);
  });

  it("takes the page's tray state and refuses one it does not know", async () => {
    expect(
      await host.page.evaluate(
        invokeExpression('set_tray_state', { state: 'talking', muted: true, closeToTray: true }),
      ),
    ).toEqual({ ok: true, value: null });
    expect(await host.page.evaluate(invokeExpression('set_tray_state', { state: 'away' }))).toEqual(
      {
        ok: false,
        error:
          'invalid args `state` for command `set_tray_state`: unknown variant `away`, expected one of `disconnected`, `connected`, `talking`',
      },
    );
  });
});
