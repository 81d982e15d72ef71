import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { chromiumExecutable, chromiumTestArgs } from './chromiumArgs';

export const screenshotDir = path.resolve(__dirname, '../test-results/ui');

/** Debian's Chromium, headless, with a fake microphone that plays a tone and no prompts. */
export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumExecutable,
    headless: true,
    args: [...chromiumTestArgs],
  });
}

/** A 480×720 page, the window size of the desktop client. */
export async function openPage(browser: Browser): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 480, height: 720 } });
  return context.newPage();
}

let shot = 0;
/** Saves a numbered screenshot of what the user sees now. */
export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(screenshotDir, { recursive: true });
  shot += 1;
  await page.screenshot({
    path: path.join(screenshotDir, `${String(shot).padStart(2, '0')}-${name}.png`),
  });
}
