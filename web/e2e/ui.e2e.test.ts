import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, openPage, screenshot } from './ui-browser';
import { backendUrl, microphoneMuted, stack } from './ui-stack';

/** The browser client against the running local stack, driven as a new user would. */
describe('web client in Chromium against the local stack', () => {
  let browser: Browser;
  let page: Page;
  let room: string;
  let ownId = '';
  const bot = { id: '76561199000000001', name: 'Aldric' };
  const button = (name: string | RegExp) => page.getByRole('button', { name, exact: true });

  beforeAll(async () => {
    await stack.reset();
    await stack.pause();
    const state = await stack.state();
    room = state.room;
    // Everyone but one bot far out of hearing range, so the nearby list is predictable.
    for (const [i, p] of state.players.filter((p) => p.kind === 'sim').entries()) {
      if (p.steam_id !== bot.id) await stack.place(p.steam_id, 40000 + i * 1000, 40000);
    }
    browser = await launchBrowser();
    page = await openPage(browser);
  });
  afterAll(async () => {
    await browser?.close();
    await stack.reset().catch(() => undefined);
  });

  it('leads a first start through the wizard to the login card', async () => {
    await page.goto(`${backendUrl}/app/`);
    await page.getByRole('heading', { name: 'Willkommen bei den Brakmoor' }).waitFor();
    await screenshot(page, 'wizard-welcome');
    for (const step of ['devices', 'talk', 'audio']) {
      await button('Weiter').click();
      await screenshot(page, `wizard-${step}`);
    }
    await button('Einrichtung abschließen').click();
    await button('Anmelden').waitFor();
    expect(await page.locator('.subtitle').textContent()).toBe('Sprachchat · web');
    await screenshot(page, 'login');
  });

  it('signs in through the approval page opened with the code', async () => {
    // The site opens without an opener, so watch the whole context for the new page.
    const opened = page.context().waitForEvent('page', { timeout: 15000 });
    await button('Anmelden').click();
    const code = await page.locator('.code').textContent({ timeout: 15000 });
    expect(code).toMatch(/^[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    await screenshot(page, 'login-code');
    const approval = await opened;
    await approval.waitForLoadState('domcontentloaded', { timeout: 15000 });
    expect(approval.url()).toBe(`${backendUrl}/link?code=${code}`);
    await approval.locator('#name').fill('Testerin', { timeout: 15000 });
    await approval.getByRole('button', { name: 'Freigeben' }).click({ timeout: 15000 });
    // The client's own tab must be in front again, as it is for a person returning to the app.
    await Promise.race([approval.close(), new Promise((r) => setTimeout(r, 5000))]);
    await page.bringToFront();
    await page.getByRole('heading', { name: 'Testerin' }).waitFor({ timeout: 15000 });
    await screenshot(page, 'user-card');
    const me = (await stack.state()).players.find((p) => p.name === 'Testerin');
    ownId = me!.steam_id;
    await stack.place(ownId, 0, 0);
    await stack.place(bot.id, 1000, 0);
  });

  it('connects voice and lists the nearby bot with its distance and volume', async () => {
    await button('Voice verbinden').click();
    await button('Voice trennen').waitFor({ timeout: 20000 });
    await expect.poll(() => microphoneMuted(room, ownId), { timeout: 10000 }).toBe(true);
    const row = page.locator('.nearby-row', { hasText: bot.name });
    await row.waitFor({ timeout: 15000 });
    await expect.poll(() => row.locator('.nearby-figures').textContent()).toBe('10 m · 100%');
    // Its audio arrives once subscribed: the " · still" mark goes.
    await expect
      .poll(() => row.locator('.nearby-name').textContent(), { timeout: 15000 })
      .toBe(bot.name);
    expect(await page.getByText('Verbunden · R halten zum Sprechen').count()).toBe(1);
    await screenshot(page, 'connected');
  });

  it('stores a moved volume slider for that player', async () => {
    await page.getByRole('slider', { name: `Lautstärke ${bot.name}` }).fill('50');
    const row = page.locator('.nearby-row', { hasText: bot.name });
    await expect.poll(() => row.locator('.nearby-figures').textContent()).toBe('10 m · 50%');
    const stored = await page.evaluate(() => localStorage.getItem('brakmoor-voice-settings'));
    expect(JSON.parse(stored!).playerVolumes).toEqual({ [bot.id]: 0.5 });
  });

  it('opens the microphone while the talk button is held', async () => {
    const talk = button('R halten');
    await talk.hover();
    await page.mouse.down();
    await button('Am Sprechen…').waitFor();
    await expect.poll(() => microphoneMuted(room, ownId), { timeout: 10000 }).toBe(false);
    await screenshot(page, 'talking');
    await page.mouse.up();
    await button('R halten').waitFor();
    await expect.poll(() => microphoneMuted(room, ownId), { timeout: 10000 }).toBe(true);
  });

  it('keeps a settings change across a reload', async () => {
    await button('Einstellungen').click();
    await page.getByRole('dialog').waitFor();
    await page.getByRole('slider', { name: 'Gesamtlautstärke' }).fill('80');
    await page.getByText('Gesamtlautstärke · 80%').waitFor();
    await screenshot(page, 'settings');
    // Voice activation while connected: the meter follows the session's own level.
    await page.getByRole('combobox', { name: 'Modus' }).selectOption('vad');
    const live = page.locator('.live-level');
    await expect.poll(() => live.textContent()).toMatch(/^Live-Pegel [1-9]\d*% \(verbunden\)/);
    await screenshot(page, 'settings-voice-activation');
    await page.getByRole('combobox', { name: 'Modus' }).selectOption('ptt');
    await page.reload();
    await page.getByRole('heading', { name: 'Testerin' }).waitFor();
    await button('Einstellungen').click();
    await page.getByText('Gesamtlautstärke · 80%').waitFor();
    await button('Schließen').click();
  });

  it('shows the world list and the remote levels in debug mode', async () => {
    await button('Einstellungen').click();
    await page.getByText('Debug-Info').click();
    await button('Schließen').click();
    expect(await page.locator('.subtitle').textContent()).toBe('Sprachchat · Debug · web');
    const world = page.locator('section', { hasText: 'Welt (Interesse)' }).locator('pre');
    await expect
      .poll(() => world.textContent(), { timeout: 10000 })
      .toContain(`${bot.id}  ·  10 m`);
    expect(await world.textContent()).toContain(`${ownId}  ·  you`);
    await button('Voice verbinden').click();
    await button('Voice trennen').waitFor({ timeout: 20000 });
    const status = page.locator('pre', { hasText: 'url=' });
    expect(await status.textContent()).toContain('PTT: hold R (this window)');
    // 10 m gives a distance gain of 0.875; with the stored 50 % that is 44 %.
    const remote = page.locator('.remote-level', { hasText: bot.id });
    await expect
      .poll(() => remote.locator('p').textContent(), { timeout: 15000 })
      .toBe(`${bot.id} · 10 m · gain 44%`);
    await expect
      .poll(
        () =>
          remote
            .locator('.level-fill')
            .evaluate((el) => parseFloat((el as HTMLElement).style.width)),
        {
          timeout: 15000,
        },
      )
      .toBeGreaterThan(0);
    await screenshot(page, 'debug');
  });

  it('disconnects voice and signs out', async () => {
    await button('Voice trennen').click();
    await button('Voice verbinden').waitFor();
    await screenshot(page, 'disconnected');
    await button('Abmelden').click();
    await button('Anmelden').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('brakmoor_client_token'))).toBeNull();
    await screenshot(page, 'signed-out');
  });
});
