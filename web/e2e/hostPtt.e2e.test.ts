import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  freshDataHome,
  invokeExpression,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Another X client that holds the keyboard focus, as the game would; xev prints what it gets. */
async function startFocusedWindow(): Promise<{ child: ChildProcess; received: () => string }> {
  const child = spawn('xev', ['-event', 'keyboard', '-name', 'game-window'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let output = '';
  child.stdout?.on('data', (d) => (output += String(d)));
  for (let i = 0; i < 50; i++) {
    try {
      const id = execFileSync('xdotool', ['search', '--name', '^game-window$']).toString().trim();
      if (id) {
        execFileSync('xdotool', ['windowfocus', '--sync', id.split('\n')[0]!]);
        return { child, received: () => output };
      }
    } catch {
      // not mapped yet
    }
    await sleep(100);
  }
  throw new Error('the focus window did not appear');
}

/** Listens to "ptt-state" over the raw transport and collects the states on window. */
const collectPttStates = `new Promise((resolve) => {
  window.__pttStates = [];
  const host = window.__BRAKMOOR_HOST__;
  const handler = 777001;
  const id = 777002;
  host.subscribe((text) => {
    const m = JSON.parse(text);
    if (m.kind === 'callback' && m.id === handler) window.__pttStates.push(m.payload.payload.state);
    if (m.kind === 'result' && m.id === id) resolve(m.ok);
  });
  host.post(JSON.stringify({ id, cmd: 'plugin:event|listen', args: { event: 'ptt-state', target: { kind: 'Any' }, handler } }));
})`;

describe('desktop push-to-talk', () => {
  let host: RunningHost;
  let focus: Awaited<ReturnType<typeof startFocusedWindow>>;
  const key = (...args: string[]) => execFileSync('xdotool', args);
  const states = () => host.page.evaluate<string[]>('window.__pttStates');

  beforeAll(async () => {
    host = await startHost(freshDataHome());
    focus = await startFocusedWindow();
  });
  afterAll(async () => {
    focus.child.kill();
    await stopHost(host);
  });

  it('reports the armed shortcut while another window has the focus, passing every key on', async () => {
    expect(await host.page.evaluate(collectPttStates)).toBe(true);
    expect(
      await host.page.evaluate(invokeExpression('set_ptt_passthrough', { shortcut: 'Control+R' })),
    ).toEqual({
      ok: true,
      value: null,
    });

    key('key', 'r'); // R alone is not the shortcut
    key('keydown', 'ctrl');
    key('keydown', 'r');
    await host.page.waitFor(`window.__pttStates.length === 1`);
    key('keyup', 'r');
    key('keyup', 'ctrl');
    await host.page.waitFor(`window.__pttStates.length === 2`);
    expect(await states()).toEqual(['Pressed', 'Released']);

    const presses = focus.received().match(/KeyPress event[\s\S]*?keysym 0x72, r\)/g) ?? [];
    expect(presses.length).toBe(2);
  });

  it('stops reporting once disarmed, and refuses an unknown key with the exact text', async () => {
    await host.page.evaluate(invokeExpression('clear_ptt_passthrough', {}));
    key('key', 'ctrl+r');
    await sleep(300);
    expect(await states()).toEqual(['Pressed', 'Released']);
    expect(
      await host.page.evaluate(
        invokeExpression('set_ptt_passthrough', { shortcut: 'Control+Hyper' }),
      ),
    ).toEqual({
      ok: false,
      error: 'unsupported PTT key: Control+Hyper',
    });
  });
});
