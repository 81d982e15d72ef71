import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import {
  clickButton,
  freshDataHome,
  hasButton,
  invokeExpression,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';
import { screenshotDir } from './ui-browser';
import { microphoneMuted, offerUpdate, signIn, stack } from './ui-stack';

/** The real desktop host showing the client, on a virtual X display, against the local stack. */

const mediaFlags = '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream';

/** Starts the host signed in as `name`, past the wizard, on the main screen. */
async function startSignedIn(
  name: string,
  dataHome = freshDataHome(),
): Promise<{ host: RunningHost; steamId: string }> {
  const { token, steamId } = await signIn(name);
  const host = await startHost(dataHome, { QTWEBENGINE_CHROMIUM_FLAGS: mediaFlags });
  await host.page.evaluate(`
    localStorage.setItem('brakmoor-voice-settings', JSON.stringify({ onboardingComplete: true }));
    localStorage.setItem('brakmoor_client_token', ${JSON.stringify(token)});`);
  await host.page.send('Page.reload');
  const heading = `document.querySelector('h2.user-name')?.textContent === ${JSON.stringify(name)}`;
  await host.page.waitFor(heading).catch(() => host.page.waitFor(heading));
  return { host, steamId };
}

async function saveScreenshot(host: RunningHost, name: string): Promise<void> {
  const shot = await host.page.send<{ data: string }>('Page.captureScreenshot', { format: 'png' });
  mkdirSync(screenshotDir, { recursive: true });
  writeFileSync(path.join(screenshotDir, `desktop-${name}.png`), Buffer.from(shot.data, 'base64'));
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();

describe('desktop host with the client', () => {
  let host: RunningHost | null = null;
  let other: ChildProcess | null = null;
  let room = '';

  beforeAll(async () => {
    room = (await stack.state()).room;
  });
  afterEach(async () => {
    other?.kill();
    other = null;
    if (host) await stopHost(host);
    host = null;
  });
  afterAll(() => offerUpdate(null).catch(() => undefined));

  it('announces an offered update in a banner and on the settings button', async (ctx) => {
    await offerUpdate('0.1.8');
    ({ host } = await startSignedIn('Desktop Update'));
    const check = await host.page.evaluate<{ ok: boolean; error?: string }>(
      invokeExpression('plugin:updater|check', {}),
    );
    // Until the host build carries its update service there is nothing to announce.
    if (!check.ok && check.error === 'command plugin:updater|check not found') ctx.skip();
    await host.page.waitFor(`document.querySelector('.update-banner')`);
    // This build cannot start an installer: one line with the download link instead.
    expect(await host.page.evaluate(`document.querySelector('.update-banner').textContent`)).toBe(
      'Update 0.1.8 verfügbar:Download-Seite öffnenSpäter',
    );
    expect(
      await host.page.evaluate(`document.querySelector('.update-banner strong').textContent`),
    ).toBe('0.1.8');
    expect(await host.page.evaluate(hasButton('Einstellungen · Update'))).toBe(true);
    await saveScreenshot(host, 'update-banner');
  });

  it('talks through the host hook while another window has the focus', async () => {
    await offerUpdate(null);
    const started = await startSignedIn('Desktop PTT');
    host = started.host;
    await clickButton(host, 'Voice verbinden');
    await host.page.waitFor(hasButton('Voice trennen'), 30000);
    await expect.poll(() => microphoneMuted(room, started.steamId), { timeout: 15000 }).toBe(true);
    expect(await host.page.evaluate(`document.querySelector('.audio-mode-hint').textContent`)).toBe(
      'Verbunden · R halten zum Sprechen (funktioniert im Spiel)',
    );

    other = spawn('xmessage', ['-name', 'brakmoor-other', 'the game has the focus'], {
      stdio: 'ignore',
    });
    const otherWindow = xdotool(
      'search',
      '--sync',
      '--onlyvisible',
      '--classname',
      'brakmoor-other',
    );
    xdotool('windowfocus', '--sync', otherWindow.split('\n')[0]!);
    expect(xdotool('getwindowfocus')).toBe(otherWindow.split('\n')[0]);
    // Proof that the key reaches the client through the host's hook, not through its window.
    await host.page.evaluate(
      `window.__keysSeen = 0; addEventListener('keydown', () => window.__keysSeen++, true)`,
    );

    xdotool('keydown', 'r');
    try {
      await host.page.waitFor(hasButton('Am Sprechen…'));
      await expect
        .poll(() => microphoneMuted(room, started.steamId), { timeout: 10000 })
        .toBe(false);
      await saveScreenshot(host, 'ptt-held');
    } finally {
      xdotool('keyup', 'r');
    }
    await host.page.waitFor(hasButton('R halten'));
    await expect.poll(() => microphoneMuted(room, started.steamId), { timeout: 10000 }).toBe(true);
    expect(await host.page.evaluate('window.__keysSeen')).toBe(0);
  });

  it('keeps the chosen microphone across a restart: no unplug notice, its name in the settings', async () => {
    await offerUpdate(null);
    const home = freshDataHome();
    ({ host } = await startSignedIn('Desktop Devices', home));
    const mic = `document.querySelector('select[aria-label="Mikrofon"]')`;
    const chosen = 'Fake Audio Input 2';
    await clickButton(host, 'Einstellungen');
    await host.page.waitFor(
      `[...(${mic}?.options ?? [])].some((o) => o.textContent === '${chosen}')`,
    );
    const before = await host.page.evaluate<string>(`(() => {
      const select = ${mic};
      select.value = [...select.options].find((o) => o.textContent === '${chosen}').value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return select.value;
    })()`);
    await stopHost(host);

    // The host gives the device a new id on every start; the stored choice must still find it.
    host = await startHost(home, { QTWEBENGINE_CHROMIUM_FLAGS: mediaFlags });
    await host.page.waitFor(hasButton('Voice verbinden'), 30000);
    await clickButton(host, 'Voice verbinden');
    await host.page.waitFor(hasButton('Voice trennen'), 30000);
    const storedId = `JSON.parse(localStorage.getItem('brakmoor-voice-settings')).microphoneId`;
    const notice = `(document.querySelector('.device-notice')?.textContent ?? null)`;
    // The call's device check has run once the choice follows the device, or (wrongly) says more.
    await host.page.waitFor(
      `${notice} !== null || ${storedId} !== ${JSON.stringify(before)}`,
      30000,
    );
    expect(await host.page.evaluate(notice)).toBeNull();
    await clickButton(host, 'Einstellungen');
    await host.page.waitFor(`${mic}?.selectedOptions[0]?.textContent === '${chosen}'`, 30000);
    const offered = await host.page.evaluate<string[]>(
      `[...${mic}.options].map((o) => o.textContent)`,
    );
    for (const text of offered) expect(text).not.toMatch(/[0-9a-f]{8}/);
    expect(await host.page.evaluate(notice)).toBeNull();
    await saveScreenshot(host, 'settings-microphone-after-restart');
  });
});
