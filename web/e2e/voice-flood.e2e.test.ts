import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { VoiceLinkEvent } from '../voice/session';
import { VoiceLab, at, frameAll, remoteState, until } from './voice-lab';
import { LIVEKIT_URL, permissiveToken, roomToken } from './voice-stack';

const lab = new VoiceLab();
beforeAll(() => lab.start());
afterEach(() => lab.closePages());
afterAll(() => lab.stop());

const ids = {
  victim: '76561190000000101',
  friend: '76561190000000102',
  hostile: '76561190000000103',
  careful: '76561190000000104',
};

declare global {
  interface Window {
    links?: VoiceLinkEvent[];
  }
}

async function hostile(token: string): Promise<Page> {
  const page = await lab.page();
  await page.evaluate(([url, t]) => window.harness.joinFlooder(url, t), [
    LIVEKIT_URL,
    token,
  ] as const);
  return page;
}

/** What the victim's page holds of the call right now. */
function victimView(page: Page) {
  return page.evaluate(
    ([hostileId, friendId]) => {
      const session = window.harness.session!;
      const flood = session.room.remoteParticipants.get(hostileId);
      const floodPubs = flood ? [...flood.trackPublications.values()] : [];
      return {
        connected: session.connected,
        published: floodPubs.length,
        subscribed: floodPubs.filter((p) => p.isSubscribed || p.isDesired).length,
        hostileVoice: session.remotes.has(hostileId),
        friendVoice: session.remotes.has(friendId),
        links: window.links?.length ?? 0,
        stallMs: window.harness.longestStallMs,
      };
    },
    [ids.hostile, ids.friend] as const,
  );
}

describe('a hostile player in the room', () => {
  it('floods tracks from 20 m: one voice is received, the page stays responsive, the call holds', async () => {
    const victim = await lab.joined(ids.victim);
    const friend = await lab.joined(ids.friend);
    await victim.evaluate(() => {
      window.links = [];
      window.harness.session!.watchLink((event) => window.links!.push(event));
      window.harness.watchStalls();
    });
    // A careless backend's token: the client must hold even when the server lets all of it in.
    const flooder = await hostile(await permissiveToken(ids.hostile));
    await frameAll([victim, friend], [at(ids.victim, 0), at(ids.friend, 10), at(ids.hostile, 20)]);
    await until(
      () => remoteState(victim, ids.friend),
      (s) => s.record,
      'the friend heard',
    );

    await flooder.evaluate(() =>
      window.harness.flooder!.flood({ microphones: 20, camera: true, screenShare: true }),
    );
    await until(
      () => victimView(victim),
      (v) => v.published >= 23,
      'every track published',
    );
    const seen: Awaited<ReturnType<typeof victimView>>[] = [];
    for (const end = Date.now() + 10_000; Date.now() < end;) {
      seen.push(await victimView(victim));
      await new Promise((r) => setTimeout(r, 500));
    }
    const last = seen.at(-1)!;
    console.log(`flood: longest main-thread stall of the victim ${Math.round(last.stallMs)} ms`);
    expect(Math.max(...seen.map((v) => v.subscribed))).toBe(1);
    expect(last.hostileVoice).toBe(true);
    expect(seen.every((v) => v.connected && v.friendVoice && v.links === 0)).toBe(true);
    expect(last.stallMs).toBeLessThan(2000);
  });

  it('with the token the backend issues, the voice server takes the microphone and refuses the rest', async () => {
    const flooder = await hostile(await roomToken(ids.careful));
    await flooder.evaluate(() =>
      window.harness.flooder!.flood({ microphones: 1, camera: true, screenShare: true }),
    );
    const outcome = await flooder.evaluate(() => ({
      accepted: [...window.harness.flooder!.accepted].sort(),
      refused: [...window.harness.flooder!.refused].sort(),
    }));
    expect(outcome).toEqual({
      accepted: ['microphone'],
      refused: ['camera', 'screen_share', 'screen_share_audio'],
    });
  });
});
