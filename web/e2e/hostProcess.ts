import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { CdpPage } from './cdp';

/** The host build under test; BRAKMOOR_HOST_BINARY points at another build of it. */
export const hostBinary =
  process.env.BRAKMOOR_HOST_BINARY ?? path.resolve(__dirname, '../../build/host/brakmoor-voice');

export interface RunningHost {
  child: ChildProcess;
  page: CdpPage;
  exited: Promise<number | null>;
  output: () => string;
}

let nextPort = 9400 + Math.floor(Math.random() * 400);

/** A fresh user data folder, so tests never share web storage unless they mean to. */
export function freshDataHome(): string {
  return mkdtempSync(path.join(tmpdir(), 'brakmoor-host-'));
}

/** Starts the real desktop host on the current DISPLAY with remote debugging on a free port. */
export async function startHost(
  dataHome: string,
  env: Record<string, string> = {},
): Promise<RunningHost> {
  const port = nextPort++;
  const child = spawn(hostBinary, [], {
    env: {
      ...process.env,
      XDG_DATA_HOME: dataHome,
      QTWEBENGINE_REMOTE_DEBUGGING: String(port),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stdout?.on('data', (d) => (log += String(d)));
  child.stderr?.on('data', (d) => (log += String(d)));
  const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
  const page = await CdpPage.connect(port);
  await page.waitFor(`document.readyState === 'complete' && window.__BRAKMOOR_HOST__`);
  return { child, page, exited, output: () => log };
}

export async function stopHost(host: RunningHost): Promise<void> {
  host.page.close();
  if (host.child.exitCode === null) host.child.kill('SIGTERM');
  await host.exited;
}

/** Page-side expression invoking a host command over the raw transport; yields {ok, value|error}. */
export function invokeExpression(cmd: string, args: unknown): string {
  return `new Promise((resolve) => {
    const host = window.__BRAKMOOR_HOST__;
    const id = 1000000 + Math.floor(Math.random() * 1000000);
    host.subscribe((text) => {
      const m = JSON.parse(text);
      if (m.kind === 'result' && m.id === id) resolve(m.ok ? { ok: true, value: m.value } : { ok: false, error: m.error });
    });
    host.post(JSON.stringify({ id, cmd: ${JSON.stringify(cmd)}, args: ${JSON.stringify(args)} }));
  })`;
}

/** A page expression: true once a button with exactly this text is on the page. */
export const hasButton = (label: string) =>
  `[...document.querySelectorAll('button')].some((b) => b.textContent === ${JSON.stringify(label)})`;

/** A real mouse click, so the page sees a user gesture (audio may start only after one). */
export async function clickButton(host: Pick<RunningHost, 'page'>, label: string): Promise<void> {
  const { x, y } = await host.page.evaluate<{ x: number; y: number }>(`(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === ${JSON.stringify(label)});
    const r = button.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  })()`);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await host.page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }
}

/**
 * A stand-in for the system's URL opener, first on PATH: it writes down every address the host
 * hands to the default browser, so nothing real opens.
 */
export function recordingOpener(): { binDir: string; opened: () => string[] } {
  const binDir = mkdtempSync(path.join(tmpdir(), 'brakmoor-opener-'));
  const log = path.join(binDir, 'opened.txt');
  writeFileSync(log, '');
  const script = path.join(binDir, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  return {
    binDir,
    opened: () => readFileSync(log, 'utf8').split('\n').filter(Boolean),
  };
}
