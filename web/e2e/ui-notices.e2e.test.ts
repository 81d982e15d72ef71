import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { downloadPageUrl } from '../deployment';
import { screenshot } from './ui-browser';
import { browserSuite } from './ui-suite';

/**
 * The update notice of a system that cannot install, and the microphone test, in Chromium against
 * the local stack. The bounds are generous, for a loaded machine; none of them is a speed check.
 */
const bot = { id: '76561199000000001', name: 'Aldric' };
const wait = { timeout: 60000 };

/**
 * A stand-in for the desktop host's bridge on a build that cannot install updates: it offers
 * 0.1.8 with `installable: false`, as the host does on such a system, and records the addresses
 * given to its URL opener and how often it was asked for updates.
 */
function hostThatCannotInstall(): void {
  const listeners: ((text: string) => void)[] = [];
  const seen = { opened: [] as string[], checks: 0 };
  let nextHandler = 1;
  const answer = (cmd: string, args: Record<string, unknown>): unknown => {
    if (cmd === 'plugin:app|version') return '0.1.7';
    if (cmd === 'plugin:event|listen') return nextHandler++;
    if (cmd === 'plugin:opener|open_url') return void seen.opened.push(String(args.url));
    if (cmd !== 'plugin:updater|check') return null;
    seen.checks += 1;
    return { rid: 1, currentVersion: '0.1.7', version: '0.1.8', rawJson: {}, installable: false };
  };
  Object.assign(window, {
    __hostSeen: seen,
    __BRAKMOOR_HOST__: {
      post(text: string) {
        const { id, cmd, args } = JSON.parse(text) as {
          id: number;
          cmd: string;
          args: Record<string, unknown>;
        };
        const reply = JSON.stringify({ kind: 'result', id, ok: true, value: answer(cmd, args) });
        setTimeout(() => listeners.forEach((listener) => listener(reply)), 0);
      },
      subscribe: (listener: (text: string) => void) => void listeners.push(listener),
    },
  });
}

const hostSeen = (page: Page) =>
  page.evaluate(
    () => (window as unknown as { __hostSeen: { opened: string[]; checks: number } }).__hostSeen,
  );

describe('notices and meters in Chromium against the local stack', { timeout: 300_000 }, () => {
  const suite = browserSuite({ botId: bot.id, namePrefix: 'Hinweis' });
  const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

  it('offers an update this system cannot install in one line with the download link', async () => {
    const { page, context, name } = await suite.signedIn();
    await context.addInitScript(hostThatCannotInstall);
    await page.reload(wait);
    await page.getByRole('heading', { name }).waitFor(wait);
    const notice = page.locator('.update-manual');
    await notice.waitFor(wait);
    expect(await notice.textContent()).toBe('Update 0.1.8 verfügbar:Download-Seite öffnenSpäter');
    const link = notice.getByRole('link', { name: 'Download-Seite öffnen' });
    expect(await link.getAttribute('href')).toBe(downloadPageUrl);
    const box = await notice.evaluate((section) => {
      const text = section.querySelector('p')!;
      const lineHeight = parseFloat(getComputedStyle(text).lineHeight);
      const middles = [...section.children].map((child) => {
        const r = child.getBoundingClientRect();
        return r.top + r.height / 2;
      });
      return {
        height: section.getBoundingClientRect().height,
        textHeight: text.getBoundingClientRect().height,
        lineHeight,
        spread: Math.max(...middles) - Math.min(...middles),
      };
    });
    // One line: the text is one line high, its parts sit side by side, the card stays low.
    expect(box.textHeight).toBeLessThan(1.5 * box.lineHeight);
    expect(box.spread).toBeLessThan(4);
    expect(box.height).toBeLessThan(56);
    await screenshot(page, 'update-cannot-install');

    // Inside the host the link goes to its URL opener, not into a window of the app.
    await link.click();
    await expect.poll(async () => (await hostSeen(page)).opened, wait).toEqual([downloadPageUrl]);
    expect(page.context().pages()).toHaveLength(1);

    // "Später" holds for this version, also when the player checks by hand.
    await button(page, 'Später').click();
    await notice.waitFor({ state: 'detached', ...wait });
    const checksBefore = (await hostSeen(page)).checks;
    await button(page, 'Einstellungen · Update').click();
    await button(page, 'Nach Updates suchen').click();
    await expect.poll(async () => (await hostSeen(page)).checks, wait).toBe(checksBefore + 1);
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Update 0.1.8 verfügbar (aktuell 0.1.7).').waitFor(wait);
    expect(await dialog.getByRole('link', { name: 'Download-Seite öffnen' }).count()).toBe(1);
    await button(page, 'Schließen').click();
    expect(await page.locator('.update-banner').count()).toBe(0);
  });

  it('shows the microphone test across the sheet, moving with the fake microphone', async () => {
    const { page } = await suite.signedIn();
    await button(page, 'Einstellungen').click();
    await button(page, 'Mikrofon testen').click();
    const bar = page.locator('.mic-test-bar');
    await bar.waitFor(wait);
    const track = (await bar.boundingBox())!;
    expect(track.width).toBeGreaterThan(150);
    const figure = page.getByRole('meter', { name: 'Mikrofonpegel' });
    await expect
      .poll(async () => Number(await figure.getAttribute('aria-valuenow')), wait)
      .toBeGreaterThan(0);
    await expect.poll(() => figure.textContent(), wait).toMatch(/^[1-9]\d*%$/);
    // The bar moves with the microphone: its fill takes several widths while the test runs.
    const fill = bar.locator('.level-meter-fill');
    const widths = new Set<number>();
    await expect
      .poll(async () => widths.add(Math.round((await fill.boundingBox())!.width)).size, wait)
      .toBeGreaterThan(2);
    expect(Math.max(...widths)).toBeGreaterThan(2);
    // The voice-activation threshold (6 % by default) is marked where it belongs.
    const mark = (await bar.locator('.level-meter-mark').boundingBox())!;
    expect(mark.x + mark.width / 2 - track.x).toBeCloseTo(0.06 * track.width, -1);
    await screenshot(page, 'settings-mic-test');
    await button(page, 'Test beenden').click();
    expect(await figure.count()).toBe(0);
  });
});
