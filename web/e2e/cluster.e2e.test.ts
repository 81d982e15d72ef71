import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ClusterParts, deleteRoom, hostingNode, nodesHosting } from './cluster-parts';
import { claimsCall, inCallNearBot, remoteGain, remoteLevel, truthfulUntil } from './in-call';
import { launchBrowser, screenshot } from './ui-browser';
import {
  FIRST_BOT,
  backendUrl,
  microphoneMuted,
  placeNearFirstBot,
  signIn,
  stack,
} from './ui-stack';
import { seededContext } from './ui-session';

/**
 * LiveKit as a cluster (two nodes sharing Redis, one signal front), in Chromium: the node that
 * hosts the call killed, the same node drained, Redis stopped during a call. The client must
 * say what is down, never claim a call it does not have, and come back by itself on the node
 * still alive, with the bots' voices, its push-to-talk state and its player volumes.
 */
const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const redisPauseMs = Number(process.env.BRAKMOOR_REDIS_PAUSE_MS) || 10_000;
const LOST = 'Verbindung verloren – verbinde neu …';
const bot = FIRST_BOT;
/** The bot's voice at half volume: its gain never exceeds 50 % while the setting holds. */
const HALF = 0.5;

describe('the voice server as a cluster', { timeout: 300_000 }, () => {
  const dataDir = mkdtempSync(path.join(tmpdir(), 'brakmoor-cluster-'));
  const parts = new ClusterParts(dataDir, webDist);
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
    await context?.close().catch(() => undefined);
    context = null;
    await parts.ensureAll();
  });
  afterAll(async () => {
    await browser?.close();
    await parts.stopAll();
    if (!process.env.BRAKMOOR_KEEP_E2E_DATA) rmSync(dataDir, { recursive: true, force: true });
  });

  /** A signed-in player's page in a profile of its own, the first bot at half volume. */
  async function playerPage() {
    n += 1;
    const who = await signIn(`Knoten ${n}`);
    const ctx = await seededContext(browser, who.token, {
      debug: true,
      playerVolumes: { [bot.id]: HALF },
    });
    const page = await ctx.newPage();
    await page.goto(`${backendUrl}/app/`);
    await page.getByRole('button', { name: 'Voice verbinden' }).waitFor({ timeout: 20000 });
    await placeNearFirstBot(who.steamId);
    return { page, context: ctx, steamId: who.steamId };
  }

  async function playerInCall() {
    n += 1;
    const who = await signIn(`Knoten ${n}`);
    context = await seededContext(browser, who.token, {
      debug: true,
      playerVolumes: { [bot.id]: HALF },
    });
    const page = await context.newPage();
    await inCallNearBot(page, who.steamId);
    const gain = await remoteGain(page);
    expect(gain).toBeGreaterThan(0);
    expect(gain).toBeLessThanOrEqual(HALF * 100);
    return { page, steamId: who.steamId };
  }

  /** Back in the call: the bot heard at its volume, nothing lost, the microphone still shut. */
  async function backInCall(page: Page, steamId: string, host: 0 | 1) {
    await truthfulUntil(page, async () => (await remoteLevel(page)) > 0, 120_000);
    await expect.poll(() => page.getByText(LOST).count(), { timeout: 30_000 }).toBe(0);
    expect(await hostingNode(room, steamId)).toBe(host);
    const gain = await remoteGain(page);
    expect(gain).toBeGreaterThan(0);
    expect(gain).toBeLessThanOrEqual(HALF * 100);
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 30_000 }).toBe(true);
  }

  it('moves the call to the surviving node when the node hosting it is killed', async () => {
    const { page, steamId } = await playerInCall();
    const host = await hostingNode(room, steamId);
    expect(host).not.toBeNull();
    const killed = Date.now();
    await parts.stop(`node-${host!}`, 'SIGKILL');
    await page.getByText(LOST).waitFor({ timeout: 30_000 });
    expect(await claimsCall(page)).toBe(false);
    await screenshot(page, 'cluster-node-lost');
    await backInCall(page, steamId, host === 0 ? 1 : 0);
    console.log(`node killed: bot heard again after ${Date.now() - killed} ms`);
  });

  it('moves the call off a draining node, which then stops by itself', async () => {
    const { page, steamId } = await playerInCall();
    const host = (await hostingNode(room, steamId))!;
    const node = `node-${host}` as const;
    const stopped = parts.signal(node, 'SIGTERM');
    // Draining: the node takes no new room, and stays up while it holds participants.
    await expect
      .poll(() => readFileSync(path.join(dataDir, `${node}.log`), 'utf8'), { timeout: 10_000 })
      .toContain('exit requested, shutting down');
    expect(parts.running(node)).toBe(true);
    const moved = Date.now();
    await deleteRoom(room);
    await backInCall(page, steamId, host === 0 ? 1 : 0);
    console.log(`drain: bot heard again ${Date.now() - moved} ms after the room was closed`);
    await stopped;
  });

  it('never claims a call while Redis is stopped, and is in a call again once it is back', async () => {
    const { page, steamId } = await playerInCall();
    const host = (await hostingNode(room, steamId))!;
    const newcomer = await playerPage();
    const seen: string[] = [];
    await parts.stop('redis');
    const stoppedAt = Date.now();
    try {
      // A player who asks to join while Redis is down.
      await newcomer.page.getByRole('button', { name: 'Voice verbinden' }).click();
      while (Date.now() - stoppedAt < redisPauseMs) {
        const claims = await claimsCall(page);
        const level = await remoteLevel(page);
        const newcomerClaims = await claimsCall(newcomer.page);
        const newcomerLevel = await remoteLevel(newcomer.page);
        seen.push(
          `${Date.now() - stoppedAt} ms: in call: ${claims ? 'Verbunden' : await statusOf(page)}, ` +
            `bot ${level}%; newcomer: ${newcomerClaims ? 'Verbunden' : await statusOf(newcomer.page)}, bot ${newcomerLevel}%`,
        );
        // A claimed call is heard, or the claim ends. Signal relayed through the other node dies
        // with Redis, for the bot too: it may drop out of the room, and the page learns of that
        // (or of its own cut signal) only through the voice server's ping timeout, 15 s.
        for (const [claimed, who] of [
          [claims, page],
          [newcomerClaims, newcomer.page],
        ] as const) {
          if (claimed)
            await expect
              .poll(async () => (await remoteLevel(who)) > 0 || !(await claimsCall(who)), {
                timeout: 20_000,
              })
              .toBe(true);
        }
        await delay(1000);
      }
    } finally {
      console.log(`Redis stopped for ${redisPauseMs} ms:\n  ${seen.join('\n  ')}`);
      await parts.startRedis();
    }
    await expect.poll(() => remoteLevel(page), { timeout: 120_000 }).toBeGreaterThan(0);
    await expect.poll(() => page.getByText(LOST).count(), { timeout: 60_000 }).toBe(0);
    expect(await hostingNode(room, steamId)).not.toBeNull();
    await expect.poll(() => microphoneMuted(room, steamId), { timeout: 30_000 }).toBe(true);
    // The newcomer is in the call too, at once or with a second "Voice verbinden".
    const connect = newcomer.page.getByRole('button', { name: 'Voice verbinden' });
    if (await connect.isVisible()) await connect.click();
    await expect
      .poll(() => remoteLevel(newcomer.page), { timeout: 120_000 })
      .toBeGreaterThan(0)
      .catch(async (failure: unknown) => {
        const shown = await newcomer.page.locator('main').textContent();
        throw new Error(`newcomer not in the call; the screen shows: ${shown}`, { cause: failure });
      });
    // Joins in the first seconds after Redis returns still see the host's stats as stale and may
    // open the room a second time on the other node (see README "Running the voice server").
    console.log(`Redis back: room on nodes ${(await nodesHosting(room)).join(', ')} (was ${host})`);
    await newcomer.context.close();
  });
});

/** The status line or error line a page shows, for the log. */
async function statusOf(page: Page): Promise<string> {
  for (const text of [
    LOST,
    'Verbindung gestört',
    'Sprachserver nicht erreichbar',
    'Voice trennen',
  ]) {
    if ((await page.getByText(text).count()) > 0) return text;
  }
  return (await page.getByRole('button', { name: 'Voice verbinden' }).count())
    ? 'not in a call'
    : '?';
}
