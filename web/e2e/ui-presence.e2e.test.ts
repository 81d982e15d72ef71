import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { ClientSettings } from '../services/settings';
import { launchBrowser, screenshot } from './ui-browser';
import { signedInPage } from './ui-session';
import { microphoneMuted, stack } from './ui-stack';

/**
 * Who talks, who hears the local player, and one-click mute, in Chromium against the local stack
 * with its talking bots. Positions are in world units (1 m = 100). The bounds are generous, for a
 * loaded machine; none of them is a speed check.
 */
const near = { id: '76561199000000001', name: 'Aldric' };
const wait = { timeout: 60000 };
// The README's picture is refreshed only when asked for (BRAKMOOR_MAIN_SCREEN_PNG=docs/main-screen.png),
// so a test run leaves the checkout as it was.
const mainScreenShot = path.resolve(
  __dirname,
  '../..',
  process.env.BRAKMOOR_MAIN_SCREEN_PNG ?? 'test-results/main-screen.png',
);

describe('presence on the main screen', { timeout: 300_000 }, () => {
  let browser: Browser;
  let far = { id: '', name: '' };
  const contexts: BrowserContext[] = [];
  let n = 0;

  beforeAll(async () => {
    await stack.reset();
    await stack.pause();
    const sims = (await stack.state()).players.filter((p) => p.kind === 'sim');
    const second = sims.find((p) => p.steam_id !== near.id)!;
    far = { id: second.steam_id, name: second.name };
    // Everyone else far out of range, so the counts are predictable.
    for (const [i, p] of sims.entries()) await stack.place(p.steam_id, 40000 + i * 1000, 40000);
    browser = await launchBrowser();
  });
  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close().catch(() => undefined);
  });
  afterAll(async () => {
    await browser?.close();
    await stack.reset().catch(() => undefined);
  });

  const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
  const row = (page: Page, name: string) => page.locator('.nearby-row', { hasText: name });
  const talkingIn = (page: Page, name: string) =>
    row(page, name).getByRole('img', { name: 'spricht' });
  const hearers = (page: Page) => page.locator('.hearers').textContent();

  async function signedIn(
    name: string,
    settings: Partial<ClientSettings> = {},
  ): Promise<{ page: Page; steamId: string }> {
    const session = await signedInPage(browser, name, settings);
    contexts.push(session.context);
    await expect
      .poll(
        async () => (await stack.state()).players.some((p) => p.steam_id === session.steamId),
        wait,
      )
      .toBe(true);
    return session;
  }

  async function connect(page: Page): Promise<void> {
    await button(page, 'Voice verbinden').click();
    await button(page, 'Voice trennen').waitFor(wait);
  }

  it('shows who talks within hearing range and counts who hears the local player', async () => {
    n += 1;
    const { page, steamId } = await signedIn(`Lauscher ${n}`);
    await stack.place(steamId, 0, 0);
    await stack.place(near.id, 2000, 0);
    await stack.place(far.id, 10500, 0);
    await connect(page);
    await expect.poll(() => hearers(page), wait).toBe('Hörbar für 1 Spieler');
    // The bot at 20 m talks; the one at 105 m is received but out of hearing range.
    await talkingIn(page, near.name).waitFor(wait);
    await row(page, far.name).waitFor(wait);
    await expect
      .poll(() => row(page, far.name).locator('.nearby-figures').textContent(), wait)
      .toBe('105 m · nicht hörbar');
    for (let i = 0; i < 10; i++) {
      expect(await talkingIn(page, far.name).count()).toBe(0);
      await page.waitForTimeout(500);
    }
    // The local badge follows the published microphone.
    await button(page, 'R halten').hover();
    await page.mouse.down();
    await page.locator('.user-name').getByRole('img', { name: 'spricht' }).waitFor(wait);
    await talkingIn(page, near.name).waitFor(wait);
    await screenshot(page, 'presence');
    await page.screenshot({ path: mainScreenShot });
    await page.mouse.up();
    await page
      .locator('.user-name')
      .getByRole('img', { name: 'spricht' })
      .waitFor({ state: 'detached', ...wait });

    await stack.place(far.id, 5000, 0);
    await expect.poll(() => hearers(page), wait).toBe('Hörbar für 2 Spieler');
    await stack.place(near.id, 20000, 0);
    await expect.poll(() => hearers(page), wait).toBe('Hörbar für 1 Spieler');
    await stack.place(far.id, 30000, 0);
    await expect.poll(() => hearers(page), wait).toBe('Niemand in Hörweite');

    // A signed-in player without voice stands beside the local one: not in the room, not counted.
    const outsider = await signedIn(`Zaungast ${n}`);
    await stack.place(outsider.steamId, 500, 0);
    await stack.place(near.id, 3000, 0);
    await expect.poll(() => hearers(page), wait).toBe('Hörbar für 1 Spieler');
    for (let i = 0; i < 6; i++) {
      expect(await hearers(page)).toBe('Hörbar für 1 Spieler');
      await page.waitForTimeout(500);
    }
  });

  it('switches talking badges on and off for received voices, and shows their levels in debug', async () => {
    n += 1;
    const { page, steamId } = await signedIn(`Pegel ${n}`, { debug: true });
    const silent = await stack.addSilent(0, 1000);
    try {
      await stack.place(steamId, 0, 0);
      await stack.place(near.id, 2000, 0);
      await connect(page);
      const levelOf = (name: string) =>
        page.locator('.remote-level', { hasText: name }).locator('.level-fill');
      // Both voices are received: the debug read-out lists them, the talking one with a level.
      // (an empty bar has no width: attached, not visible)
      await levelOf(silent.name).waitFor({ state: 'attached', ...wait });
      await talkingIn(page, near.name).waitFor(wait);
      await expect
        .poll(
          async () =>
            Number(
              /width: (\d+)%/.exec((await levelOf(near.name).getAttribute('style')) ?? '')?.[1],
            ),
          wait,
        )
        .toBeGreaterThan(0);
      for (let i = 0; i < 6; i++) {
        expect(await talkingIn(page, silent.name).count()).toBe(0);
        expect(await levelOf(silent.name).getAttribute('style')).toMatch(/width: 0%/);
        await page.waitForTimeout(500);
      }
      // Out of hearing but still received, the badge goes out; back within it, it lights again.
      await stack.place(near.id, 10500, 0);
      await talkingIn(page, near.name).waitFor({ state: 'detached', ...wait });
      await stack.place(near.id, 2000, 0);
      await talkingIn(page, near.name).waitFor(wait);
      await screenshot(page, 'talking-and-levels');
    } finally {
      await stack.remove(silent.steam_id).catch(() => undefined);
      await stack.place(near.id, 40000, 40000);
    }
  });

  it('lets the microphone rest while nobody of the room is in reach, and takes it as one nears', async () => {
    n += 1;
    const { page, steamId } = await signedIn(`Stille ${n}`);
    // Counts the page's live microphone captures: every getUserMedia track and its clones.
    await page.context().addInitScript(() => {
      const captures = new Set<MediaStreamTrack>();
      const getUserMedia = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const stream = await getUserMedia(constraints);
        for (const track of stream.getAudioTracks()) captures.add(track);
        return stream;
      };
      const clone = MediaStreamTrack.prototype.clone;
      MediaStreamTrack.prototype.clone = function (this: MediaStreamTrack) {
        const copy = clone.call(this);
        if (captures.has(this)) captures.add(copy);
        return copy;
      };
      Object.assign(window, {
        liveCaptures: () => [...captures].filter((t) => t.readyState === 'live').length,
      });
    });
    await page.reload(wait);
    const liveCaptures = () =>
      page.evaluate(() => (window as unknown as { liveCaptures(): number }).liveCaptures());
    await stack.place(steamId, 0, 0);
    await stack.place(near.id, 30000, 0);
    await connect(page);
    expect(await liveCaptures()).toBeGreaterThan(0);
    await expect.poll(() => hearers(page), wait).toBe('Mikrofon ruht – niemand in Hörweite');
    expect(await liveCaptures()).toBe(0);
    await screenshot(page, 'microphone-resting');

    // A player of the room at 120 m: not yet heard, but the microphone is taken for them.
    await stack.place(near.id, 12000, 0);
    await expect.poll(liveCaptures, wait).toBeGreaterThan(0);
    await expect.poll(() => hearers(page), wait).toBe('Niemand in Hörweite');
    await stack.place(near.id, 2000, 0);
    await expect.poll(() => hearers(page), wait).toBe('Hörbar für 1 Spieler');
    const { room } = await stack.state();
    await button(page, 'R halten').hover();
    await page.mouse.down();
    await expect.poll(() => microphoneMuted(room, steamId), wait).toBe(false);
    await page.mouse.up();
    await stack.place(near.id, 40000, 40000);
  });

  it('keeps the row under the pointer while players walk, then sorts nearest first again', async () => {
    n += 1;
    const { page, steamId } = await signedIn(`Zeiger ${n}`);
    const [a, b, c] = (await stack.state()).players.filter((p) => p.kind === 'sim');
    const walk = async (metres: [number, number, number]) => {
      for (const [i, p] of [a!, b!, c!].entries())
        await stack.place(p.steam_id, metres[i]! * 100, 0);
      // The frame with the new places has reached the screen once the last row says so.
      await expect
        .poll(() => row(page, c!.name).locator('.nearby-figures').textContent(), wait)
        .toMatch(new RegExp(`^${metres[2]} m`));
    };
    const names = () => page.locator('.nearby-row strong').allTextContents();
    await stack.place(steamId, 0, 0);
    await connect(page);
    await walk([10, 20, 30]);
    await expect.poll(names, wait).toEqual([a!.name, b!.name, c!.name]);

    const box = (await row(page, b!.name).boundingBox())!;
    const aim = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(aim.x, aim.y);
    const underPointer = () =>
      page.evaluate(
        ({ x, y }) =>
          document.elementFromPoint(x, y)?.closest('.nearby-row')?.getAttribute('data-steam-id'),
        aim,
      );
    for (const metres of [
      [40, 20, 5],
      [45, 25, 8],
      [50, 25, 5],
    ] as [number, number, number][]) {
      await walk(metres);
      expect(await names()).toEqual([a!.name, b!.name, c!.name]);
      expect(await underPointer()).toBe(b!.steam_id);
    }

    await page.mouse.move(5, 5);
    await expect.poll(names, wait).toEqual([c!.name, b!.name, a!.name]);
    for (const [i, p] of [a!, b!, c!].entries())
      await stack.place(p.steam_id, 40000 + i * 1000, 40000);
  });

  it('mutes with one click, keeps it across a reload, and unmutes to the earlier volume', async () => {
    n += 1;
    const { page, steamId } = await signedIn(`Ruhe ${n}`);
    await stack.place(steamId, 0, 0);
    await stack.place(near.id, 1000, 0);
    await connect(page);
    const slider = page.getByRole('slider', { name: `Lautstärke ${near.name}` });
    await slider.fill('40', wait);
    await expect
      .poll(() => row(page, near.name).locator('.nearby-volume').textContent(), wait)
      .toBe('40%');
    await button(page, `Stumm schalten ${near.name}`).click();
    await button(page, `Ton an ${near.name}`).waitFor(wait);
    expect(await row(page, near.name).locator('.nearby-figures').textContent()).toBe(
      '10 m · nicht hörbar',
    );
    const stored = await page.evaluate(() => localStorage.getItem('brakmoor-voice-settings'));
    expect(JSON.parse(stored!)).toMatchObject({
      playerVolumes: { [near.id]: 0 },
      mutedPlayers: { [near.id]: 0.4 },
    });

    await page.reload(wait);
    await connect(page);
    await button(page, `Ton an ${near.name}`).click(wait);
    await button(page, `Stumm schalten ${near.name}`).waitFor(wait);
    await expect.poll(() => slider.inputValue(), wait).toBe('40');
    await expect
      .poll(() => row(page, near.name).locator('.nearby-figures').textContent(), wait)
      .toBe('10 m · hörbar 35%');
  });
});
