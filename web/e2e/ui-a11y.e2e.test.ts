import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { focusVisible, seriousFindings } from './a11y';
import { backendUrl } from './ui-stack';
import { browserSuite } from './ui-suite';

/**
 * Every screen checked by axe-core (WCAG 2.1 A/AA: names, roles, contrast …) and the main flow
 * walked with the keyboard alone, each focus stop visibly marked. Contexts bypass the page's
 * script policy only so that axe can be injected.
 */
const bot = { id: '76561199000000001', name: 'Aldric' };
const wait = { timeout: 60000 };

describe('accessibility of the web client', { timeout: 300_000 }, () => {
  const { freshPage, signedIn, besideBot } = browserSuite({
    botId: bot.id,
    namePrefix: 'Tastatur',
    bypassCSP: true,
  });

  const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

  /** Collects the serious and critical findings of each screen under its name. */
  function findingsLog() {
    const found: Record<string, unknown[]> = {};
    return {
      found,
      scan: async (page: Page, screen: string) => {
        const findings = await seriousFindings(page);
        if (findings.length > 0) found[screen] = findings;
      },
    };
  }

  /** Presses Tab until the focused control has the accessible name `name`; fails after 60 stops. */
  async function tabTo(page: Page, name: string | RegExp): Promise<void> {
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab');
      const focus = await focusVisible(page);
      const hit = typeof name === 'string' ? focus.name === name : name.test(focus.name);
      if (hit) {
        expect(focus.visible, `focus on "${focus.name}" is not visible`).toBe(true);
        return;
      }
    }
    throw new Error(`"${name}" was not reached with Tab`);
  }

  it('finds nothing serious on the wizard, the login card and the signed-in screens', async () => {
    const { found, scan } = findingsLog();
    const first = await freshPage();
    await first.goto(`${backendUrl}/app/`, wait);
    await first.getByRole('heading', { name: 'Willkommen bei den Brakmoor' }).waitFor(wait);
    await scan(first, 'wizard-welcome');
    for (const step of ['devices', 'talk', 'audio']) {
      await button(first, 'Weiter').click();
      await scan(first, `wizard-${step}`);
    }
    await button(first, 'Einrichtung abschließen').click();
    await button(first, 'Anmelden').waitFor(wait);
    await scan(first, 'login');
    await first.context().close();

    const { page, steamId } = await signedIn();
    await scan(page, 'main');
    await besideBot(steamId);
    await button(page, 'Voice verbinden').click();
    await button(page, 'Voice trennen').waitFor(wait);
    await page.getByRole('slider', { name: `Lautstärke ${bot.name}` }).waitFor(wait);
    await scan(page, 'main-connected');
    await page.getByRole('button', { name: /^Einstellungen/ }).click();
    await page.getByRole('dialog').waitFor(wait);
    await scan(page, 'settings');
    expect(found).toEqual({});
  });

  it('walks the wizard and the call with the keyboard alone, the focus always visible', async () => {
    const first = await freshPage();
    await first.goto(`${backendUrl}/app/`, wait);
    await first.getByRole('heading', { name: 'Willkommen bei den Brakmoor' }).waitFor(wait);
    for (let step = 0; step < 3; step++) {
      await tabTo(first, 'Weiter');
      await first.keyboard.press('Enter');
    }
    await tabTo(first, 'Einrichtung abschließen');
    await first.keyboard.press('Enter');
    await tabTo(first, 'Anmelden');
    await first.context().close();

    const { page, steamId } = await signedIn();
    await besideBot(steamId);
    await tabTo(page, 'Voice verbinden');
    await page.keyboard.press('Enter');
    await button(page, 'Voice trennen').waitFor(wait);

    const volume = page.getByRole('slider', { name: `Lautstärke ${bot.name}` });
    await volume.waitFor(wait);
    const before = await volume.inputValue();
    await tabTo(page, `Lautstärke ${bot.name}`);
    await page.keyboard.press('ArrowLeft');
    await expect.poll(() => volume.inputValue()).not.toBe(before);

    await page.keyboard.press('Shift+Tab');
    const mute = await focusVisible(page);
    expect(mute.name).toBe(`Stumm schalten ${bot.name}`);
    expect(mute.visible).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: `Ton an ${bot.name}` }).waitFor(wait);

    // The focus stays on the toggle, so the same key brings the sound back.
    expect((await focusVisible(page)).name).toBe(`Ton an ${bot.name}`);
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: `Stumm schalten ${bot.name}` }).waitFor(wait);

    await page.locator('body').focus();
    await tabTo(page, /^Einstellungen/);
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor(wait);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached', ...wait });

    await page.locator('body').focus();
    await tabTo(page, 'Voice trennen');
    await page.keyboard.press('Enter');
    await button(page, 'Voice verbinden').waitFor(wait);
  });
});
