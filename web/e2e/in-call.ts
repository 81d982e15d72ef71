import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { FIRST_BOT, backendUrl, placeNearFirstBot } from './ui-stack';

/** The page's client in the voice room beside the first bot, hearing it. */
export async function inCallNearBot(page: Page, steamId: string): Promise<void> {
  await page.goto(`${backendUrl}/app/`);
  await page.getByRole('button', { name: 'Voice verbinden' }).waitFor({ timeout: 20000 });
  await placeNearFirstBot(steamId);
  await page.getByRole('button', { name: 'Voice verbinden' }).click();
  try {
    await page.getByRole('button', { name: 'Voice trennen' }).waitFor({ timeout: 60000 });
  } catch (failure) {
    // What the screen said instead (error line, debug status) makes the failure readable.
    const shown = await page
      .locator('main')
      .textContent()
      .catch(() => '');
    throw new Error(`voice did not connect; the screen shows: ${shown}`, { cause: failure });
  }
  await expect.poll(() => remoteLevel(page), { timeout: 60000 }).toBeGreaterThan(0);
}

/** The bot's level bar in the debug read-out, in percent (0 while it is not listed). */
export async function remoteLevel(page: Page, name: string = FIRST_BOT.name): Promise<number> {
  const fill = page.locator('.remote-level', { hasText: name }).locator('.level-fill');
  if ((await fill.count()) === 0) return 0;
  return fill.evaluate((el) => parseFloat((el as HTMLElement).style.width) || 0);
}

/** The bot's gain (distance × player volume) in percent from the debug read-out (0: not listed). */
export async function remoteGain(page: Page, name: string = FIRST_BOT.name): Promise<number> {
  const line = page.locator('.remote-level', { hasText: name }).locator('p');
  if ((await line.count()) === 0) return 0;
  const match = /gain (\d+)%/.exec((await line.textContent()) ?? '');
  return match ? Number(match[1]) : 0;
}

/**
 * Whether the screen says the call is up: the "who hears you" line, shown only while the client
 * counts the call as connected (with or without the debug read-out, unlike the "Verbunden" hint).
 */
export async function claimsCall(page: Page): Promise<boolean> {
  return (await page.locator('.hearers').count()) > 0;
}

/**
 * Samples the page every half second until `done` holds; whenever it claims the call is up, the
 * bot must be heard (allowing the moment a fresh join needs to receive the first sound).
 */
export async function truthfulUntil(page: Page, done: () => Promise<boolean>, timeoutMs: number) {
  const deadline = Date.now() + timeoutMs;
  while (!(await done())) {
    if (Date.now() > deadline) throw new Error('not back in the call in time');
    if (await claimsCall(page)) {
      await expect.poll(() => remoteLevel(page), { timeout: 10_000 }).toBeGreaterThan(0);
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}
