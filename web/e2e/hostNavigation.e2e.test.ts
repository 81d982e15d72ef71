import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  freshDataHome,
  invokeExpression,
  recordingOpener,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';

describe('the window never leaves the app', () => {
  let host: RunningHost;
  let server: http.Server;
  let site = '';
  const requests: string[] = [];
  const opener = recordingOpener();

  beforeAll(async () => {
    server = http.createServer((req, res) => {
      requests.push(`${req.method} ${req.url}`);
      res.setHeader('Content-Type', 'text/html');
      res.end('<!doctype html><title>remote</title><p>remote page</p>');
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    site = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    host = await startHost(freshDataHome(), {
      PATH: `${opener.binDir}:${process.env.PATH ?? ''}`,
    });
  });
  afterAll(async () => {
    await stopHost(host);
    server.close();
  });

  /** Runs `attempt` in the app page, then shows that the same document is still there. */
  async function stillTheApp(attempt: string): Promise<void> {
    const marker = `m${Math.random().toString(36).slice(2)}`;
    await host.page.evaluate(`window.__marker = '${marker}'; ${attempt}; true`);
    // A navigation that got through would replace the document (and its marker) by then.
    await new Promise((r) => setTimeout(r, 1500));
    expect(await host.page.evaluate('[location.origin, window.__marker]')).toEqual([
      'brakmoor://localhost',
      marker,
    ]);
    expect(await host.page.evaluate(invokeExpression('plugin:app|version', {}))).toEqual({
      ok: true,
      value: '0.1.7',
    });
  }

  it('hands a followed web link to the default browser and stays', async () => {
    await stillTheApp(
      `const a = document.createElement('a'); a.href = '${site}/link'; a.textContent = 'x';
       document.body.appendChild(a); a.click()`,
    );
    expect(opener.opened()).toContain(`${site}/link`);
  });

  it('blocks a form post by policy', async () => {
    await stillTheApp(
      `const f = document.createElement('form'); f.method = 'post'; f.action = '${site}/form';
       document.body.appendChild(f); f.submit()`,
    );
  });

  it("refuses location = 'file:///etc/passwd'", async () => {
    await stillTheApp(`location = 'file:///etc/passwd'`);
  });

  it('refuses a script navigation to a web address', async () => {
    await stillTheApp(`location = '${site}/script'`);
  });

  it('opens no window: web addresses go to the default browser, others nowhere', async () => {
    await stillTheApp(
      `window.open('${site}/popup'); window.open('file:///etc/passwd'); window.open()`,
    );
    expect(opener.opened()).toContain(`${site}/popup`);
    expect(opener.opened().some((u) => u.startsWith('file:'))).toBe(false);
  });

  it('never let the site see a request', () => {
    expect(requests).toEqual([]);
  });
});
