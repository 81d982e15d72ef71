import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { screenshot } from './ui-browser';
import { backendUrl, microphoneMuted, stack } from './ui-stack';
import { browserSuite } from './ui-suite';

/**
 * The browser client against the running local stack, driven as a new user would. Every test
 * stands alone: its own browser profile and, where signing in is not what it tests, its own player
 * signed in through the control API; so one failure is one failure. The bounds are generous, for a
 * loaded machine; none of them is a speed check.
 */
const bot = { id: '76561199000000001', name: 'Aldric' };
const wait = { timeout: 60000 };

describe('web client in Chromium against the local stack', { timeout: 300_000 }, () => {
  const suite = browserSuite({ botId: bot.id, namePrefix: 'Probe' });
  const { freshPage, signedIn } = suite;

  const button = (page: Page, name: string | RegExp) =>
    page.getByRole('button', { name, exact: true });

  /** A fresh profile past the wizard, on the login card. */
  async function loginCard(): Promise<Page> {
    const page = await freshPage();
    await page.addInitScript(() => {
      if (!localStorage.getItem('brakmoor-voice-settings'))
        localStorage.setItem(
          'brakmoor-voice-settings',
          JSON.stringify({ onboardingComplete: true }),
        );
    });
    await page.goto(`${backendUrl}/app/`, wait);
    return page;
  }

  /** Puts the player beside the bot (10 m) and connects voice. */
  async function inCall(page: Page, steamId: string): Promise<void> {
    await suite.besideBot(steamId);
    await button(page, 'Voice verbinden').click();
    await button(page, 'Voice trennen').waitFor(wait);
  }

  it('leads a first start through the wizard to the login card', async () => {
    const page = await freshPage();
    await page.goto(`${backendUrl}/app/`, wait);
    await page.getByRole('heading', { name: 'Willkommen bei den Brakmoor' }).waitFor(wait);
    await screenshot(page, 'wizard-welcome');
    for (const step of ['devices', 'talk', 'audio']) {
      await button(page, 'Weiter').click();
      await screenshot(page, `wizard-${step}`);
    }
    await button(page, 'Einrichtung abschließen').click();
    await button(page, 'Anmelden').waitFor(wait);
    expect(await page.locator('.subtitle').textContent()).toBe('Sprachchat · web');
    await screenshot(page, 'login');
  });

  it('signs in through the approval page opened with the code', async () => {
    const page = await loginCard();
    await button(page, 'Anmelden').waitFor(wait);
    // The site opens without an opener, so watch the whole context for the new page.
    const opened = page.context().waitForEvent('page', wait);
    await button(page, 'Anmelden').click();
    const code = await page.locator('.code').textContent(wait);
    expect(code).toMatch(/^[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    await screenshot(page, 'login-code');
    const approval = await opened;
    await approval.waitForLoadState('domcontentloaded', wait);
    expect(approval.url()).toBe(`${backendUrl}/link?code=${code}`);
    await approval.locator('#name').fill('Testerin', wait);
    await approval.getByRole('button', { name: 'Freigeben' }).click(wait);
    // The client's own tab must be in front again, as it is for a person returning to the app.
    await Promise.race([approval.close(), new Promise((r) => setTimeout(r, 5000))]);
    await page.bringToFront();
    await page.getByRole('heading', { name: 'Testerin' }).waitFor(wait);
    await screenshot(page, 'user-card');
    expect((await stack.state()).players.some((p) => p.name === 'Testerin')).toBe(true);
  });

  it('says in German that a login code ran out, whatever the server wrote', async () => {
    const page = await loginCard();
    await button(page, 'Anmelden').click();
    await page.locator('.code').waitFor(wait);
    // The backend's clock runs past the code's lifetime; its next poll answers 410 in English.
    await stack.advanceClock(601);
    await page.getByText('Der Code ist abgelaufen – bitte erneut anmelden.').waitFor(wait);
    expect(await page.getByText(/expired|sign in/i).count()).toBe(0);
    await button(page, 'Anmelden').waitFor(wait);
    await screenshot(page, 'login-code-expired');
  });

  it('connects voice and lists the nearby bot with its distance and volume', async () => {
    const { page, steamId } = await signedIn();
    await inCall(page, steamId);
    await expect.poll(() => microphoneMuted(suite.room(), steamId), wait).toBe(true);
    const row = page.locator('.nearby-row', { hasText: bot.name });
    await row.waitFor(wait);
    // 10 m gives a distance gain of 0.875: that is what is heard, apart from the slider's 100 %.
    await expect
      .poll(() => row.locator('.nearby-figures').textContent(), wait)
      .toBe('10 m · hörbar 88%');
    expect(await row.locator('.nearby-volume').textContent()).toBe('100%');
    // Its audio arrives once subscribed: the " · still" mark goes.
    await expect.poll(() => row.locator('.nearby-name').textContent(), wait).toBe(bot.name);
    expect(await page.getByText('Verbunden · R halten zum Sprechen').count()).toBe(1);
    await screenshot(page, 'connected');
  });

  it('stores a moved volume slider for that player', async () => {
    const { page, steamId } = await signedIn();
    await inCall(page, steamId);
    await page.getByRole('slider', { name: `Lautstärke ${bot.name}` }).fill('50', wait);
    const row = page.locator('.nearby-row', { hasText: bot.name });
    await expect.poll(() => row.locator('.nearby-volume').textContent(), wait).toBe('50%');
    expect(await row.locator('.nearby-figures').textContent()).toBe('10 m · hörbar 44%');
    const stored = await page.evaluate(() => localStorage.getItem('brakmoor-voice-settings'));
    expect(JSON.parse(stored!).playerVolumes).toEqual({ [bot.id]: 0.5 });
  });

  it('opens the microphone while the talk button is held', async () => {
    const { page, steamId } = await signedIn();
    await inCall(page, steamId);
    await expect.poll(() => microphoneMuted(suite.room(), steamId), wait).toBe(true);
    const talk = button(page, 'R halten');
    const idle = await talk.boundingBox();
    await talk.hover();
    await page.mouse.down();
    await button(page, 'Am Sprechen…').waitFor(wait);
    // The pressed button has the same box, so nothing beside it moves under the pointer.
    expect(await button(page, 'Am Sprechen…').boundingBox()).toEqual(idle);
    await expect.poll(() => microphoneMuted(suite.room(), steamId), wait).toBe(false);
    await screenshot(page, 'talking');
    await page.mouse.up();
    await button(page, 'R halten').waitFor(wait);
    await expect.poll(() => microphoneMuted(suite.room(), steamId), wait).toBe(true);
  });

  it('keeps a settings change across a reload', async () => {
    const { page, steamId, name } = await signedIn();
    await inCall(page, steamId);
    await button(page, 'Einstellungen').click();
    await page.getByRole('dialog').waitFor(wait);
    await page.getByRole('slider', { name: 'Gesamtlautstärke' }).fill('80');
    await page.getByText('Gesamtlautstärke · 80%').waitFor(wait);
    await screenshot(page, 'settings');
    // The meter starts with the sheet, while the gate (and so the published track) is closed.
    await button(page, 'Mikrofon testen').click();
    const micTest = page.getByRole('meter', { name: 'Mikrofonpegel' });
    await expect.poll(() => micTest.getAttribute('aria-valuenow'), wait).not.toBe('0');
    const live = page.locator('.live-level');
    const measuring = /^Live-Pegel [1-9]\d*% \(verbunden\)/;
    // Voice activation while connected: the meter is made anew, still behind a closed gate.
    await page.getByRole('combobox', { name: 'Modus' }).selectOption('vad');
    await page.waitForTimeout(1000); // the earlier meter's last reading is gone by then
    await expect.poll(() => live.textContent(), wait).toMatch(measuring);
    await screenshot(page, 'settings-voice-activation');
    await page.getByRole('combobox', { name: 'Modus' }).selectOption('ptt');
    await page.reload(wait);
    await page.getByRole('heading', { name }).waitFor(wait);
    await button(page, 'Einstellungen').click();
    await page.getByText('Gesamtlautstärke · 80%').waitFor(wait);
    await button(page, 'Schließen').click();
  });

  it('shows the world list and the remote levels in debug mode', async () => {
    // The bot's volume stored at 50 %, as a player who turned it down before.
    const { page, steamId, name } = await signedIn({ playerVolumes: { [bot.id]: 0.5 } });
    await expect
      .poll(async () => (await stack.state()).players.some((p) => p.steam_id === steamId), wait)
      .toBe(true);
    await stack.place(steamId, 0, 0);
    await stack.place(bot.id, 1000, 0);
    await button(page, 'Einstellungen').click();
    await page.getByText('Debug-Info').click();
    await button(page, 'Schließen').click();
    expect(await page.locator('.subtitle').textContent()).toBe('Sprachchat · Debug · web');
    const world = page.locator('section', { hasText: 'Welt (Interesse)' }).locator('pre');
    // Names, not Steam ids, once the frame carries them.
    await expect.poll(() => world.textContent(), wait).toContain(`${bot.name}  ·  10 m`);
    expect(await world.textContent()).toContain(`${name}  ·  you`);
    await button(page, 'Voice verbinden').click();
    await button(page, 'Voice trennen').waitFor(wait);
    const status = page.locator('pre', { hasText: 'url=' });
    expect(await status.textContent()).toContain('PTT: hold R (this window)');
    // 10 m gives a distance gain of 0.875; with the stored 50 % that is 44 %.
    const remote = page.locator('.remote-level', { hasText: bot.name });
    await expect
      .poll(() => remote.locator('p').textContent(), wait)
      .toBe(`${bot.name} · 10 m · gain 44%`);
    await expect
      .poll(
        () =>
          remote
            .locator('.level-fill')
            .evaluate((el) => parseFloat((el as HTMLElement).style.width)),
        wait,
      )
      .toBeGreaterThan(0);
    await screenshot(page, 'debug');
  });

  it('disconnects voice and signs out', async () => {
    const { page, steamId } = await signedIn();
    await inCall(page, steamId);
    await button(page, 'Voice trennen').click();
    await button(page, 'Voice verbinden').waitFor(wait);
    await screenshot(page, 'disconnected');
    await button(page, 'Abmelden').click();
    await button(page, 'Anmelden').waitFor(wait);
    expect(await page.evaluate(() => localStorage.getItem('brakmoor_client_token'))).toBeNull();
    await screenshot(page, 'signed-out');
  });
});
