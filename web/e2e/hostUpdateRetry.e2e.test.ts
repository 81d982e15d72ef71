import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { defaultSettings, SETTINGS_STORAGE_KEY } from '../services/settings';
import { NOT_INSTALLABLE } from '../ui/update/UpdateBanner';
import { QUIET_RETRY_STORAGE_KEY } from '../ui/update/updateFlow';
import {
  clickButton,
  freshDataHome,
  hasButton,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';

const serverScript = path.resolve(__dirname, '../../devstack/update-server/server.mjs');
const banner = `document.querySelector('.update-banner')?.textContent ?? ''`;

/** The local update server on its configured port, serving its default release (0.1.8). */
async function startUpdateServer(): Promise<ChildProcess> {
  const child = spawn('node', [serverScript, '--port', '3000', '--exit-with-stdin'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  await new Promise<void>((resolve, reject) => {
    child.stdout?.on('data', (d) => String(d).includes('listening') && resolve());
    child.on('exit', (code) => reject(new Error(`update server ended with ${code}`)));
  });
  return child;
}

async function manifestRequests(): Promise<unknown[]> {
  const response = await fetch('http://127.0.0.1:3000/__control/requests');
  return ((await response.json()) as { url: string }[]).filter(
    (r) => r.url === '/updates/latest.json',
  );
}

describe('update banner when the update server comes back', () => {
  let host: RunningHost | undefined;
  let server: ChildProcess | undefined;
  afterAll(async () => {
    if (host) await stopHost(host);
    server?.stdin?.end();
  });

  it('shows the offer without any user action, says it cannot install here, and "Später" keeps it away', async () => {
    host = await startHost(freshDataHome());
    const settings = { ...defaultSettings(), onboardingComplete: true };
    await host.page.evaluate(`
      localStorage.setItem(${JSON.stringify(SETTINGS_STORAGE_KEY)}, ${JSON.stringify(JSON.stringify(settings))});
      localStorage.setItem(${JSON.stringify(QUIET_RETRY_STORAGE_KEY)}, '1500');`);
    // The quiet check at start finds no update server.
    await host.page.send('Page.reload');
    await host.page.waitFor(`document.querySelector('.app-header')`, 30000);
    await host.page.waitFor(`document.querySelector('.subtitle')?.textContent.includes('0.1.7')`);
    expect(await host.page.evaluate(banner)).toBe('');

    server = await startUpdateServer();
    await host.page.waitFor(`(${banner}).includes('Update 0.1.8 verfügbar')`, 60000);
    // A development build does not run out of a release install, so it cannot install: one line
    // with the download page, and it says why.
    expect(await host.page.evaluate(banner)).toContain('Download-Seite öffnen');
    expect(
      await host.page.evaluate(`document.querySelector('.update-manual-text')?.title ?? ''`),
    ).toBe(NOT_INSTALLABLE);
    expect(await host.page.evaluate(hasButton('Update installieren & neu starten'))).toBe(false);

    await clickButton(host, 'Später');
    await host.page.waitFor(`!document.querySelector('.update-banner')`);
    const asked = (await manifestRequests()).length;
    await host.page.send('Page.reload');
    await host.page.waitFor(
      `document.querySelector('.subtitle')?.textContent.includes('0.1.7')`,
      30000,
    );
    // The check at this start is answered (0.1.8 again), and the banner stays away for that version.
    const end = Date.now() + 60_000;
    while ((await manifestRequests()).length === asked && Date.now() < end)
      await new Promise((r) => setTimeout(r, 100));
    expect((await manifestRequests()).length).toBeGreaterThan(asked);
    await new Promise((r) => setTimeout(r, 1000));
    expect(await host.page.evaluate(banner)).toBe('');
  });
});
