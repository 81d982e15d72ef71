import { execFileSync } from 'node:child_process';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  freshDataHome,
  invokeExpression,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';

type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

function mainWindowId(): string {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Brakmoor$'])
    .toString()
    .trim()
    .split('\n');
  if (ids.length !== 1) throw new Error(`expected one visible main window, found ${ids.length}`);
  return ids[0]!;
}

describe('desktop host', () => {
  let host: RunningHost;
  const invoke = (cmd: string, args: unknown) =>
    host.page.evaluate<Outcome>(invokeExpression(cmd, args));

  beforeAll(async () => {
    host = await startHost(freshDataHome());
  });

  afterAll(async () => {
    await stopHost(host);
  });

  it('opens the window "Brakmoor" at 480×720, asking for at least 400×560', async () => {
    expect(await host.page.evaluate('document.title')).toBe('Brakmoor');
    expect(await host.page.evaluate('[innerWidth, innerHeight]')).toEqual([480, 720]);
    const id = mainWindowId();
    expect(execFileSync('xdotool', ['getwindowname', id]).toString().trim()).toBe('Brakmoor');
    const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS']).toString();
    expect(hints).toContain('program specified minimum size: 400 by 560');
  });

  it('shows the embedded client with the version the host reports', async () => {
    // A first start shows the set-up wizard; the version stands in the main screen's header.
    await host.page.evaluate(
      `localStorage.setItem('brakmoor-voice-settings', JSON.stringify({ onboardingComplete: true }))`,
    );
    await host.page.send('Page.reload');
    const shown = `document.querySelector('.version')?.textContent === '0.1.7'`;
    // An evaluation can meet the old page going away; the next one sees the new page.
    await host.page.waitFor(shown).catch(() => host.page.waitFor(shown));
    expect(await invoke('plugin:app|version', {})).toEqual({ ok: true, value: '0.1.7' });
  });

  it('runs the page under the policy: script hashes listed, an unlisted inline script blocked', async () => {
    const policy = await host.page.evaluate<string>(
      `document.head.firstElementChild.getAttribute('http-equiv') + ' ' + document.head.firstElementChild.content`,
    );
    expect(policy).toMatch(/^Content-Security-Policy default-src 'self'; connect-src 'self' /);
    expect(policy).toMatch(/script-src 'self' 'unsafe-inline'( 'sha256-[A-Za-z0-9+/]+=*')+/);
    expect(policy).toContain("img-src 'self' data: blob:;");
    expect(policy).toContain("form-action 'none'");
    const outcome = await host.page.evaluate<{ ran: boolean; violation: string }>(`
      new Promise((resolve) => {
        let violation = '';
        document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
        const script = document.createElement('script');
        script.textContent = 'window.__inlineRan = true';
        document.head.appendChild(script);
        setTimeout(() => resolve({ ran: window.__inlineRan === true, violation }), 200);
      })`);
    expect(outcome).toEqual({ ran: false, violation: 'script-src-elem' });
  });

  it('answers the push-to-talk commands with the exact argument errors', async () => {
    expect(await invoke('set_ptt_passthrough', {})).toEqual({
      ok: false,
      error: 'command set_ptt_passthrough missing required key shortcut',
    });
    expect(await invoke('set_ptt_passthrough', { shortcut: 5 })).toEqual({
      ok: false,
      error:
        'invalid args `shortcut` for command `set_ptt_passthrough`: invalid type: integer `5`, expected a string',
    });
    expect(await invoke('clear_ptt_passthrough', { unexpected: true, more: [1] })).toEqual({
      ok: true,
      value: null,
    });
  });

  it('refuses to open anything but web, mail and phone addresses', async () => {
    expect(await invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })).toEqual({
      ok: false,
      error: 'Not allowed to open url file:///etc/passwd',
    });
    const unknown = await invoke('plugin:shell|execute', {});
    expect(unknown).toEqual({ ok: false, error: 'command plugin:shell|execute not found' });
  });

  it('refuses a navigation to a remote page, even from the debugging port', async () => {
    const server = http.createServer((_req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>remote</title><p>remote page</p>');
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address() as AddressInfo;
    try {
      await host.page.send('Page.navigate', { url: `http://127.0.0.1:${port}/` });
      await new Promise((r) => setTimeout(r, 1500));
      expect(await host.page.evaluate('location.origin')).toBe('brakmoor://localhost');
      expect(await invoke('plugin:app|version', {})).toEqual({ ok: true, value: '0.1.7' });
    } finally {
      server.close();
    }
  });
});

describe('desktop host storage', () => {
  it('keeps web storage across a restart', async () => {
    const home = freshDataHome();
    const first = await startHost(home);
    await first.page.evaluate(`localStorage.setItem('brakmoor-e2e', 'kept')`);
    // The page goes away with the process, so the evaluation itself never answers.
    void first.page.evaluate(invokeExpression('plugin:process|exit', { code: 0 })).catch(() => {});
    expect(await first.exited).toBe(0);
    first.page.close();

    const second = await startHost(home);
    try {
      expect(await second.page.evaluate(`localStorage.getItem('brakmoor-e2e')`)).toBe('kept');
    } finally {
      await stopHost(second);
    }
  });
});
