import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultSettings, SETTINGS_STORAGE_KEY } from '../services/settings';
import { TOKEN_STORAGE_KEY } from '../services/token';
import { launchBrowser, openPage, screenshot } from './ui-browser';
import staticFiles from './voice-static';

/**
 * A stored push-to-talk key that cannot be bound (the left mouse button) must be explained on
 * the main screen and in the settings sheet, in German, until another key is recorded; the
 * record field itself refuses such a button with the reason. Real Chromium, the built client,
 * and a backend that knows the signed-in player and nothing else.
 */
const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const FOCUS_ONLY = 'nur, solange dieses Fenster den Fokus hat';
const notices = (page: Page) => page.locator('.ptt-notice');

describe('push-to-talk notice in the browser', () => {
  let server: Server;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    server = createServer(staticFiles(webDist)).listen(0, '127.0.0.1');
    await new Promise((resolve) => server.once('listening', resolve));
    browser = await launchBrowser();
    page = await openPage(browser);
    await page.route('http://127.0.0.1:8080/**', (route) =>
      route.request().url().endsWith('/auth/me')
        ? route.fulfill({
            contentType: 'application/json',
            body: JSON.stringify({ steam_id: '76561190000000001', persona_name: 'Tester' }),
          })
        : route.abort(),
    );
    const settings = { ...defaultSettings(), onboardingComplete: true, pttShortcut: 'Mouse1' };
    await page.addInitScript(
      ([settingsKey, settingsText, tokenKey]) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem(settingsKey!, settingsText!);
        localStorage.setItem(tokenKey!, 'test-token');
      },
      [SETTINGS_STORAGE_KEY, JSON.stringify(settings), TOKEN_STORAGE_KEY],
    );
    const { port } = server.address() as AddressInfo;
    await page.goto(`http://127.0.0.1:${port}/index.html`);
  });
  afterAll(async () => {
    await browser?.close();
    server?.close();
  });

  it('explains the refused key on the main screen and in the settings sheet until another is recorded', async () => {
    await expect.poll(() => notices(page).count(), { timeout: 20000 }).toBe(1);
    const main = await notices(page).first().textContent();
    expect(main).toContain('„Linke Maustaste“');
    expect(main).toContain('die linke und die rechte Maustaste werden zum Spielen gebraucht');
    expect(main).toContain(FOCUS_ONLY);

    await page.getByRole('button', { name: 'Einstellungen' }).click();
    await expect.poll(() => notices(page).count()).toBe(2);
    expect(await page.locator('[role="dialog"] .ptt-notice').textContent()).toContain(
      '„Linke Maustaste“',
    );
    await screenshot(page, 'ptt-refused-key');

    // The record field refuses the left button with the reason and keeps recording.
    const field = page.locator('[role="dialog"] button', { hasText: 'Linke Maustaste' });
    await field.click();
    const busy = page.locator('[role="dialog"] button', { hasText: 'Taste drücken…' });
    await busy.click();
    await expect
      .poll(() => page.locator('.ptt-record-refused').textContent())
      .toContain('„Linke Maustaste“ geht nicht als PTT-Taste');
    await busy.click({ button: 'middle' });

    await expect.poll(() => notices(page).count()).toBe(0);
    const stored = await page.evaluate((key) => localStorage.getItem(key), SETTINGS_STORAGE_KEY);
    expect(JSON.parse(stored ?? '{}').pttShortcut).toBe('Mouse3');
    expect(await page.locator('[role="dialog"]').textContent()).toContain('Mittlere Maustaste');
  });
});
