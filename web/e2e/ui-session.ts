import type { Browser, BrowserContext, Page } from 'playwright-core';
import { defaultSettings, SETTINGS_STORAGE_KEY, type ClientSettings } from '../services/settings';
import { TOKEN_STORAGE_KEY } from '../services/token';
import { backendUrl, signIn } from './ui-stack';

export interface SignedInPage {
  context: BrowserContext;
  page: Page;
  steamId: string;
  token: string;
}

/**
 * A fresh 480×720 browser profile whose player `name` is signed in through the control API (past
 * the wizard, with `settings` stored), showing the main screen. For tests where signing in is not
 * what they test.
 */
export async function signedInPage(
  browser: Browser,
  name: string,
  settings: Partial<ClientSettings> = {},
): Promise<SignedInPage> {
  const who = await signIn(name);
  const context = await seededContext(browser, who.token, settings);
  const page = await context.newPage();
  await page.goto(`${backendUrl}/app/`, { timeout: 60000 });
  await page.getByRole('heading', { name }).waitFor({ timeout: 60000 });
  return { context, page, ...who };
}

/**
 * A fresh 480×720 browser profile whose storage holds `token` and the default settings past the
 * wizard, with `settings` on top.
 */
export async function seededContext(
  browser: Browser,
  token: string,
  settings: Partial<ClientSettings> = {},
): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 480, height: 720 } });
  const stored = JSON.stringify({ ...defaultSettings(), onboardingComplete: true, ...settings });
  await context.addInitScript(
    ([key, value, tokenKey, seededToken]) => {
      // Only on the first load: what the client does with its storage later is its own.
      if (sessionStorage.getItem('seeded')) return;
      localStorage.setItem(key!, value!);
      localStorage.setItem(tokenKey!, seededToken!);
      sessionStorage.setItem('seeded', '1');
    },
    [SETTINGS_STORAGE_KEY, stored, TOKEN_STORAGE_KEY, token],
  );
  return context;
}
