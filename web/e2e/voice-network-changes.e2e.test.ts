import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { VoiceLinkEvent } from '../voice/session';
import { readdress, restoreAddresses } from './netns-address';
import { blockRtc, unblockRtc } from './rtc-block';
import { VoiceLab, at, frameAll, until } from './voice-lab';
import { LIVEKIT_PORT } from './voice-stack';

/**
 * The network changes under a call while the signal connection lives on: the player's address
 * changes (a new DHCP lease, a VPN coming up, Wi-Fi to cable), or a firewall starts dropping UDP.
 * The session must say that no sound flows and mend it by itself. Needs the network namespace of
 * scripts/netns-run.sh (veth nsv0/nsv1 on 10.231.0.1/.2) and root: it re-addresses those
 * interfaces and sets nft rules.
 */
const lab = new VoiceLab();
beforeAll(() => lab.start());
afterEach(() => lab.closePages());
afterAll(async () => {
  unblockRtc();
  restoreAddresses();
  await lab.stop();
});

const ids = { listener: '76561190000000301', talker: '76561190000000302' };

/** A listener hearing a talker 10 m away, its link events recorded. */
async function inCall(): Promise<Page> {
  const listener = await lab.joined(ids.listener);
  const talker = await lab.joined(ids.talker);
  await listener.evaluate(() => {
    window.addressLinks = [];
    window.harness.session!.watchLink((event) =>
      window.addressLinks!.push({ at: performance.now(), event }),
    );
  });
  await talker.evaluate(() => window.harness.session!.setPttHeld(true));
  await frameAll([listener, talker], [at(ids.listener, 0), at(ids.talker, 10)]);
  await heardWithin(listener, 20_000);
  return listener;
}

/** Waits for silence after `change`, then for the talker again; logs and answers the link events. */
async function healsAfter(listener: Page, what: string, change: () => void): Promise<string[]> {
  const changed = Date.now();
  change();
  // The old path carries nothing now; wait until what was still buffered has played.
  await until(
    () => heard(listener),
    (level) => level < 0.02,
    'silence after the change',
  );
  await heardWithin(listener, 10_000);
  const back = Date.now() - changed;
  const kinds = () => listener.evaluate(() => window.addressLinks!.map((l) => l.event.kind));
  const events = await until(kinds, (k) => k.includes('media-back'), 'media back');
  console.log(`${what}: talker heard again after ${back} ms; link events ${events}`);
  expect(await listener.evaluate(() => window.harness.session!.connected)).toBe(true);
  return events;
}

declare global {
  interface Window {
    addressLinks?: { at: number; event: VoiceLinkEvent }[];
  }
}

/** The talker's level as the listener hears it now (0 when nothing arrives). */
function heard(page: Page): Promise<number> {
  return page.evaluate(
    (id) => window.harness.session!.getRemoteLevels().find((l) => l.identity === id)?.level ?? 0,
    ids.talker,
  );
}

/** Polls until the talker is heard, for at most `ms`; answers how long it took. */
async function heardWithin(page: Page, ms: number): Promise<number> {
  const start = Date.now();
  while (Date.now() - start < ms) {
    if ((await heard(page)) > 0.02) return Date.now() - start;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the talker was not heard within ${ms} ms`);
}

describe('the network changing under a call', () => {
  it('an address change is told as no sound and mended within 10 s', async () => {
    const listener = await inCall();
    const events = await healsAfter(listener, 'address changed', () =>
      readdress('10.231.0.11', '10.231.0.12'),
    );
    expect(events).toEqual(['media-lost', 'media-back']);
    restoreAddresses();
  });

  it('UDP cut mid-call is told as no sound and mended over TCP while UDP stays cut', async () => {
    const listener = await inCall();
    try {
      const events = await healsAfter(listener, 'UDP cut', () => blockRtc(['udp'], LIVEKIT_PORT));
      expect(events).toEqual(['media-lost', 'media-back']);
    } finally {
      unblockRtc();
    }
  });
});
