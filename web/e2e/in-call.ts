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
