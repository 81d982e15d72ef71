import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { errorText } from '../services/errors';
import { SETTINGS_STORAGE_KEY } from '../services/settings';
import { TOKEN_STORAGE_KEY } from '../services/token';
import { screenshot } from './ui-browser';
import { backendUrl, signIn } from './ui-stack';
import { browserSuite } from './ui-suite';

/**
 * Before anyone is signed in, in Chromium against the local stack: the settings sheet from the
 * login card and from the offline card, with a working microphone test and device list, and
 * "Abbrechen" on the code card. The bounds are generous, for a loaded machine; none of them is a
 * speed check.
 */
const wait = { timeout: 60000 };

describe('the client before sign-in', { timeout: 300_000 }, () => {
  const suite = browserSuite({ botId: '76561199000000001', namePrefix: 'Vorab' });

  const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

  /** A page past the wizard; `token` stored when given. */
  async function appPage(token?: string): Promise<Page> {
    const page = await suite.freshPage();
    await page.addInitScript(
      ([settingsKey, tokenKey, stored]) => {
        if (sessionStorage.getItem('seeded')) return;
        localStorage.setItem(settingsKey!, JSON.stringify({ onboardingComplete: true }));
        if (stored) localStorage.setItem(tokenKey!, stored);
        sessionStorage.setItem('seeded', '1');
      },
      [SETTINGS_STORAGE_KEY, TOKEN_STORAGE_KEY, token ?? ''],
    );
    return page;
  }

  /** Opens the sheet from the card, lists the microphones, picks the last, tests it, closes. */
  async function checkMicrophone(page: Page, shot: string): Promise<void> {
    await page.locator('.card').getByRole('button', { name: 'Einstellungen' }).click();
    const sheet = page.getByRole('dialog', { name: 'Einstellungen' });
    const microphones = sheet.getByRole('combobox', { name: 'Mikrofon' }).locator('option');
    // "Systemstandard" and the fake capture devices.
    await expect.poll(() => microphones.count(), wait).toBeGreaterThan(1);
    const chosen = await microphones.last().getAttribute('value');
    await sheet.getByRole('combobox', { name: 'Mikrofon' }).selectOption(chosen!);
    await button(page, 'Mikrofon testen').click();
    const meter = sheet.getByRole('meter', { name: 'Mikrofonpegel' });
    await expect.poll(() => meter.getAttribute('aria-valuenow'), wait).not.toBe('0');
    await screenshot(page, shot);
    const stored = await page.evaluate((key) => localStorage.getItem(key), SETTINGS_STORAGE_KEY);
    expect(JSON.parse(stored!).microphoneId).toBe(chosen);
    await button(page, 'Schließen').click();
    await sheet.waitFor({ state: 'detached', ...wait });
  }

  it('opens the settings from the login card, and "Abbrechen" ends a waiting sign-in', async () => {
    const page = await appPage();
    await page.goto(`${backendUrl}/app/`, wait);
    await button(page, 'Anmelden').waitFor(wait);
    await checkMicrophone(page, 'login-settings');

    const polls: number[] = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/auth/device/poll')) polls.push(Date.now());
    });
    const site = page.context().waitForEvent('page', wait);
    await button(page, 'Anmelden').click();
    await page.locator('.code').waitFor(wait);
    await (await site).close();
    await expect.poll(() => polls.length, wait).toBeGreaterThan(0);
    await button(page, 'Abbrechen').click();
    await button(page, 'Anmelden').waitFor(wait);
    expect(await page.locator('.code').count()).toBe(0);
    // Polled every 2 s while waiting; after "Abbrechen" (and a poll already on its way) no more.
    await page.waitForTimeout(1000);
    const after = polls.length;
    await page.waitForTimeout(5000);
    expect(polls.length).toBe(after);
  });

  it('opens the settings from the offline card, and signs in once the backend answers', async () => {
    const name = 'Vorab offline';
    const { token } = await signIn(name);
    const page = await appPage(token);
    await page.context().route('**/auth/me', (route) => route.abort('internetdisconnected'));
    await page.goto(`${backendUrl}/app/`, wait);
    await page.getByText(errorText('OFFLINE')).waitFor(wait);
    await checkMicrophone(page, 'offline-settings');
    await page.context().unroute('**/auth/me');
    await page.getByRole('heading', { name }).waitFor(wait);
  });
});
