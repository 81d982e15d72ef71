import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { TOKEN_STORAGE_KEY } from '../services/token';
import { launchBrowser, screenshot } from './ui-browser';
import {
  FIRST_BOT,
  backendUrl,
  microphoneMuted,
  placeNearFirstBot,
  signIn,
  stack,
} from './ui-stack';
import { blockRtc, unblockRtc } from './rtc-block';
import { StackParts } from './stack-parts';
import { inCallNearBot, remoteGain, remoteLevel } from './in-call';
import { seededContext } from './ui-session';

/**
 * Connections that break while a player is in a call, against the real stack in Chromium:
 * LiveKit killed and started again, the backend restarted, the token revoked, the backend not
 * up at start, LiveKit's media ports blocked for half a minute, the whole browser stopped for a
 * minute. The client must show each state and come back by itself. Every test signs in its own
 * player in a fresh browser profile and starts with the whole stack up, whatever the test before
 * it left behind.
 */
const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const LOST = 'Verbindung verloren – verbinde neu …';
const NO_SOUND = 'Verbindung gestört – kein Ton, verbinde neu …';
const bot = FIRST_BOT;

describe('connections that break during a call', { timeout: 300_000 }, () => {
  const dataDir = mkdtempSync(path.join(tmpdir(), 'brakmoor-conn-'));
  const parts = new StackParts(dataDir, webDist);
  let browser: Browser;
  let context: BrowserContext | null = null;
  let room = '';
  let n = 0;

  beforeAll(async () => {
    await parts.startAll();
    room = (await stack.state()).room;
    browser = await launchBrowser();
  });
  afterEach(async () => {
    unblockRtc();
    await context?.close().catch(() => undefined);
    context = null;
    await parts.ensureAll();
  });
  afterAll(async () => {
    await browser?.close();
    await parts.stopAll();
    rmSync(dataDir, { recursive: true, force: true });
  });

  /** A fresh profile with a player signed in through the control API, debug read-outs on. */
  async function player(options: { serveAppFromDisk?: boolean } = {}) {
    n += 1;
    const who = await signIn(`Probe ${n}`);
    context = await seededContext(browser, who.token, { debug: true });
    if (options.serveAppFromDisk) await serveApp(context);
    const page = await context.newPage();
    return { ...who, page, name: `Probe ${n}` };
  }

  /** The app's files from the build folder, so the page loads while the backend is down. */
  async function serveApp(ctx: BrowserContext) {
    await ctx.route(isAppFile, async (route) => {
      const rel = new URL(route.request().url()).pathname.replace(/^\/app\/?/, '') || 'index.html';
      const file = path.join(webDist, path.normalize(rel));
      const type = file.endsWith('.js')
        ? 'text/javascript'
        : file.endsWith('.css')
          ? 'text/css'
          : 'text/html';
      try {
        await route.fulfill({ body: readFileSync(file), contentType: type });
      } catch {
        await route.fulfill({ status: 404 });
      }
    });
  }

  it('shows a killed LiveKit as lost and hears the bot again once it is back', async () => {
    const { page, steamId } = await player();
    await inCallNearBot(page, steamId);
    await parts.stop('livekit', 'SIGKILL');
    await page.getByText(LOST).waitFor({ timeout: 30000 });
    expect(await page.getByText(/^Verbunden/).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Voice trennen' }).isEnabled()).toBe(true);
    await screenshot(page, 'connection-lost');
    await delay(20000);
    expect(await page.getByText(LOST).count()).toBe(1);
    await parts.startLivekit();
    await parts.startBots();
    const restarted = Date.now();
    await expect.poll(() => remoteLevel(page), { timeout: 60000 }).toBeGreaterThan(0);
    console.log(`after the LiveKit restart: bot heard again in ${Date.now() - restarted} ms`);
    expect(await page.getByText(LOST).count()).toBe(0);
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 10000 }).toBe(true);
  });

  it('says no sound flows while media ports are blocked, and hears the bot again once they open', async () => {
    const { page, steamId } = await player();
    await inCallNearBot(page, steamId);
    const blocked = Date.now();
    blockRtc();
    try {
      // The signal connection stays up: only the media watch can tell.
      await page.getByText(NO_SOUND).waitFor({ timeout: 10000 });
      console.log(`media blocked: "${NO_SOUND}" shown after ${Date.now() - blocked} ms`);
      await screenshot(page, 'connection-no-sound');
      // From then on, until the ports open, nothing claims the call is up or the bot heard.
      while (Date.now() - blocked < 30000) {
        const shown = (await page.locator('main').textContent()) ?? '';
        expect(shown).not.toMatch(/Verbunden ·|hörbar \d+%/);
        expect(shown).toMatch(new RegExp(`${NO_SOUND}|${LOST}`));
        await delay(1000);
      }
    } finally {
      unblockRtc();
    }
    const opened = Date.now();
    // Nothing is touched: the client (and the bots) find their way back by themselves.
    await expect.poll(() => remoteLevel(page), { timeout: 120000 }).toBeGreaterThan(0);
    console.log(`media open again: bot heard in ${Date.now() - opened} ms`);
    await expect.poll(() => page.getByText(LOST).count(), { timeout: 30000 }).toBe(0);
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 30000 }).toBe(true);
  });

  it('says the world data stopped while the backend restarts, and recovers', async () => {
    const { page, steamId } = await player();
    await inCallNearBot(page, steamId);
    await parts.stop('backend');
    await page.getByText('Weltdaten unterbrochen').waitFor({ timeout: 30000 });
    await expect.poll(() => remoteGain(page), { timeout: 15000 }).toBe(0);
    await screenshot(page, 'world-stale');
    await parts.startBackend();
    await placeNearFirstBot(steamId);
    await expect
      .poll(() => page.getByText('Weltdaten unterbrochen').count(), { timeout: 45000 })
      .toBe(0);
    await expect.poll(() => remoteGain(page), { timeout: 45000 }).toBeGreaterThan(0);
    await expect.poll(() => remoteLevel(page), { timeout: 45000 }).toBeGreaterThan(0);
    expect(await page.getByText(LOST).count()).toBe(0);
  });

  it('lands on the login card when the token is revoked, and nothing keeps trying', async () => {
    const { page, steamId } = await player();
    await inCallNearBot(page, steamId);
    await revoke(steamId);
    await page.getByText('Sitzung abgelaufen – bitte erneut anmelden').waitFor({ timeout: 30000 });
    await page.getByRole('button', { name: 'Anmelden' }).waitFor();
    await screenshot(page, 'session-expired');
    expect(await page.evaluate((k) => localStorage.getItem(k), TOKEN_STORAGE_KEY)).toBeNull();
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 15000 }).toBeNull();
    const after: string[] = [];
    page.on('request', (r) => {
      if (r.url().startsWith(backendUrl)) after.push(r.url());
    });
    await delay(20000);
    expect(after).toEqual([]);
  });

  it('keeps the token while the backend is down at start and signs in once it is up', async () => {
    const { page, token, name } = await player({ serveAppFromDisk: true });
    await parts.stop('backend');
    try {
      await page.goto(`${backendUrl}/app/`);
      await page.getByText('Offline – verbinde neu …').waitFor({ timeout: 15000 });
      await screenshot(page, 'offline');
      await delay(5000);
      expect(await page.evaluate((k) => localStorage.getItem(k), TOKEN_STORAGE_KEY)).toBe(token);
      expect(await page.getByRole('button', { name: 'Anmelden' }).count()).toBe(0);
    } finally {
      await parts.startBackend();
    }
    await page.getByRole('heading', { name }).waitFor({ timeout: 30000 });
    expect(await page.getByText('Offline – verbinde neu …').count()).toBe(0);
  });

  it('recovers world and voice after the browser was stopped for a minute', async () => {
    const { page, steamId } = await player();
    await inCallNearBot(page, steamId);
    // Every Chromium process this test run started: browser, renderers, network and audio.
    const pids = processTree(process.pid).filter(isChromium);
    expect(pids.length).toBeGreaterThan(1);
    signal(pids, 'SIGSTOP');
    try {
      await delay(60000);
      await stack.place(bot.id, 2000, 0);
    } finally {
      signal(pids, 'SIGCONT');
    }
    // Recovery is meant to take well under 20 s; the time is printed, the bound is generous so a
    // loaded machine does not fail the behaviour.
    const resumed = Date.now();
    const line = page.locator('.remote-level', { hasText: bot.name }).locator('p');
    await expect
      .poll(() => line.textContent({ timeout: 1000 }).catch(() => ''), { timeout: 45000 })
      .toContain(`${bot.name} · 20 m`)
      .catch(async (failure: unknown) => {
        const shown = await page
          .locator('main')
          .textContent({ timeout: 5000 })
          .catch(() => '');
        throw new Error(`not recovered; the screen shows: ${shown}`, { cause: failure });
      });
    const worldBack = Date.now() - resumed;
    await expect.poll(() => remoteLevel(page), { timeout: 45000 }).toBeGreaterThan(0);
    console.log(
      `after SIGCONT: world frames back in ${worldBack} ms, bot heard in ${Date.now() - resumed} ms`,
    );
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 45000 }).toBe(true);
  });
});

async function revoke(steamId: string): Promise<void> {
  const response = await fetch(`${backendUrl}/control/revoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ steam_id: steamId }),
  });
  if (!response.ok) throw new Error(`revoke: ${response.status}`);
}

function isAppFile(url: URL): boolean {
  const { pathname } = url;
  return (
    url.origin === backendUrl &&
    (pathname === '/app' || pathname.startsWith('/app/') || pathname.startsWith('/assets/'))
  );
}

/** A process and all its descendants. */
function processTree(root: number | undefined): number[] {
  if (!root) return [];
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    let children = '';
    try {
      children = execFileSync('ps', ['-o', 'pid=', '--ppid', String(out[i])], { encoding: 'utf8' });
    } catch {
      // no children
    }
    out.push(...children.split(/\s+/).filter(Boolean).map(Number));
  }
  return out;
}

function isChromium(pid: number): boolean {
  try {
    return /chrom/i.test(readFileSync(`/proc/${pid}/comm`, 'utf8'));
  } catch {
    return false;
  }
}

function signal(pids: number[], sig: NodeJS.Signals): void {
  for (const pid of pids) {
    try {
      process.kill(pid, sig);
    } catch {
      // gone meanwhile
    }
  }
}
