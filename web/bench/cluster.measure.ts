/**
 * Voice back after losing the LiveKit node that hosts the call, in headless Chromium against the
 * local cluster (web/e2e/cluster-parts.ts): per run, a fresh join ("Voice verbinden" → the bot
 * heard; the anchor), then the hosting node killed (SIGKILL → bot heard again), then the hosting
 * node drained (SIGTERM, the room closed through the server API → bot heard again); the stopped
 * node is started again between. Prints p50/p95 of each and their ratio to the anchor's median,
 * with the load average. Needs the client built into BRAKMOOR_E2E_WEB_DIST and its own network
 * namespace: scripts/measure/node-loss.
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { ClusterParts, deleteRoom, hostingNode } from '../e2e/cluster-parts';
import { remoteLevel } from '../e2e/in-call';
import { launchBrowser } from '../e2e/ui-browser';
import { backendUrl, placeNearFirstBot, signIn, stack } from '../e2e/ui-stack';
import { seededContext } from '../e2e/ui-session';

const RUNS = Number(process.env.RUNS ?? 5);
const LOST = 'Verbindung verloren – verbinde neu …';
const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const dataDir = mkdtempSync(path.join(tmpdir(), 'brakmoor-node-loss-'));
const parts = new ClusterParts(dataDir, webDist);
let browser: Browser;
let room = '';

beforeAll(async () => {
  await parts.startAll();
  room = (await stack.state()).room;
  browser = await launchBrowser();
}, 180_000);
afterAll(async () => {
  await browser?.close();
  await parts.stopAll();
  rmSync(dataDir, { recursive: true, force: true });
});

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (
    sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)] ?? Number.NaN
  );
};
const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

/** Time since `since` until the bot is heard; with `goneFirst`, only after its voice went away. */
async function heardAgain(
  page: Page,
  since: number,
  goneFirst = false,
  limitMs = 180_000,
): Promise<number> {
  // The level bar of a voice that just stopped may still read above 0 for a moment.
  while (goneFirst && (await remoteLevel(page)) > 0 && (await page.getByText(LOST).count()) === 0) {
    if (Date.now() - since > limitMs) return Number.NaN;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  while ((await remoteLevel(page)) <= 0) {
    if (Date.now() - since > limitMs) return Number.NaN;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return Date.now() - since;
}

async function oneRun(run: number) {
  const who = await signIn(`Messung ${run}`);
  const context = await seededContext(browser, who.token, { debug: true });
  const page = await context.newPage();
  await page.goto(`${backendUrl}/app/`);
  await page.getByRole('button', { name: 'Voice verbinden' }).waitFor({ timeout: 20000 });
  await placeNearFirstBot(who.steamId);
  const clicked = Date.now();
  await page.getByRole('button', { name: 'Voice verbinden' }).click();
  const join = await heardAgain(page, clicked);

  const killedNode = (await hostingNode(room, who.steamId)) ?? 0;
  const killedAt = Date.now();
  await parts.stop(`node-${killedNode}`, 'SIGKILL');
  const kill = await heardAgain(page, killedAt, true);
  await parts.ensureAll();

  const drainedNode = (await hostingNode(room, who.steamId)) ?? 0;
  const stopped = parts.signal(`node-${drainedNode}`, 'SIGTERM');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const closedAt = Date.now();
  await deleteRoom(room);
  const closeMs = Date.now() - closedAt;
  const drain = await heardAgain(page, closedAt, true);
  await stopped;
  await parts.ensureAll();
  await context.close();
  console.log(
    `run ${run}: join ${join} ms, kill ${kill} ms, drain ${drain} ms ` +
      `(room closed after ${closeMs} ms), load ${loadavg()}`,
  );
  return { join, kill, drain };
}

it('voice back after a node is lost', async () => {
  const runs = [];
  console.log(`load before: ${loadavg()}`);
  for (let run = 1; run <= RUNS; run++) runs.push(await oneRun(run));
  const anchor = percentile(
    runs.map((r) => r.join),
    50,
  );
  for (const kind of ['join', 'kill', 'drain'] as const) {
    const values = runs.map((r) => r[kind]).filter(Number.isFinite);
    const p50 = percentile(values, 50);
    const p95 = percentile(values, 95);
    console.log(
      `${kind}: p50 ${p50} ms, p95 ${p95} ms (${values.length}/${runs.length} back; ` +
        `p50/join ${(p50 / anchor).toFixed(2)}, p95/join ${(p95 / anchor).toFixed(2)})`,
    );
  }
  console.log(`load after: ${loadavg()}`);
});
