import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { launchBrowser } from './ui-browser';
import { signedInPage } from './ui-session';
import { stack } from './ui-stack';

const wait = { timeout: 60000 };

/**
 * One Chromium for a suite of browser tests against the stack, with every simulated player but
 * `botId` far away; each test gets browser profiles of its own, closed after it. `bypassCSP` only
 * where a test must inject a script of its own (axe).
 */
export function browserSuite(options: { botId: string; namePrefix: string; bypassCSP?: boolean }) {
  const contextOptions = { viewport: { width: 480, height: 720 }, bypassCSP: !!options.bypassCSP };
  let browser: Browser;
  let room = '';
  let contexts: BrowserContext[] = [];
  let n = 0;

  beforeAll(async () => {
    room = (await stack.onlyNear(options.botId)).room;
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await Promise.all(contexts.map((c) => c.close().catch(() => undefined)));
    contexts = [];
  });
  afterAll(async () => {
    await browser?.close();
    await stack.reset().catch(() => undefined);
  });

  return {
    /** The voice room's name. */
    room: () => room,

    /** A fresh profile, nobody signed in, on a blank page (the test opens the app). */
    async freshPage(): Promise<Page> {
      const context = await browser.newContext(contextOptions);
      contexts.push(context);
      return context.newPage();
    },

    /** A player of this test's own, signed in; `settings` are stored before the first load. */
    async signedIn(settings: Parameters<typeof signedInPage>[2] = {}) {
      n += 1;
      const name = `${options.namePrefix} ${n}`;
      const session = await signedInPage(browser, name, settings, contextOptions);
      contexts.push(session.context);
      return { ...session, name };
    },

    /** Places the player 10 m from the bot once the backend knows them. */
    async besideBot(steamId: string): Promise<void> {
      await expect
        .poll(async () => (await stack.state()).players.some((p) => p.steam_id === steamId), wait)
        .toBe(true);
      await stack.place(steamId, 0, 0);
      await stack.place(options.botId, 1000, 0);
    },
  };
}
