import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { blockRtc, unblockRtc } from './rtc-block';
import { VoiceLab, at, frameAll } from './voice-lab';
import { LIVEKIT_PORT, LIVEKIT_URL, roomToken } from './voice-stack';
import { loudThenQuietWav } from './voice-wav';

/**
 * Voice on networks that let no UDP through to the voice server: the media must take ICE over
 * TCP, and when that is blocked too the client must say so instead of blaming the server. The
 * firewall rules (nft) need root and a network namespace of the test's own
 * (scripts/test-steps/72-voice-networks.sh).
 */
const lab = new VoiceLab();
beforeAll(() => lab.start(loudThenQuietWav()));
afterEach(async () => {
  unblockRtc();
  await lab.closePages();
});
afterAll(() => lab.stop());

/** From the listener pressing "connect" to hearing a talker next to them. */
const HEARD_WITHIN_MS = 10_000;

function connect(page: Page, steamId: string): Promise<void> {
  return roomToken(steamId).then((token) =>
    page.evaluate(([url, t, id]) => window.harness.connect(url, t, id), [
      LIVEKIT_URL,
      token,
      steamId,
    ] as const),
  );
}

/** The level of `identity` as the page mixes it now (0 when not heard or not there). */
function levelOf(page: Page, identity: string): Promise<number> {
  return page.evaluate(
    (id) => window.harness.session?.getRemoteLevels().find((l) => l.identity === id)?.level ?? 0,
    identity,
  );
}

/** The protocol of the candidate pair that carries the audio the page receives from `identity`. */
function receivedOver(page: Page, identity: string): Promise<string | undefined> {
  return page.evaluate(async (id) => {
    const participant = window.harness.session!.room.remoteParticipants.get(id);
    const track = [...(participant?.audioTrackPublications.values() ?? [])][0]?.track;
    const stats = await track?.receiver?.getStats();
    const all = [...(stats?.values() ?? [])] as Record<string, string>[];
    const pairId = all.find((s) => s.type === 'transport')?.selectedCandidatePairId;
    const pair = all.find((s) => s.id === pairId);
    return all.find((s) => s.id === pair?.remoteCandidateId)?.protocol;
  }, identity);
}

describe('voice on networks that let no UDP through to the voice server', () => {
  it.each([
    ['open', 'udp', [], ['76561190000000031', '76561190000000032']],
    ['blocked from the start', 'tcp', ['udp'], ['76561190000000033', '76561190000000034']],
  ] as const)(
    'with UDP %s, hears a nearby talker soon after connecting, over %s',
    async (label, path, blocked, [talkerId, listenerId]) => {
      blockRtc(blocked, LIVEKIT_PORT);
      const talker = await lab.joined(talkerId);
      await talker.evaluate(() => window.harness.session!.setPttHeld(true));
      const listener = await lab.page();

      const start = Date.now();
      await connect(listener, listenerId);
      const connectedMs = Date.now() - start;
      await frameAll([talker, listener], [at(talkerId, 0), at(listenerId, 10)]);
      while ((await levelOf(listener, talkerId)) === 0) {
        if (Date.now() - start > HEARD_WITHIN_MS) {
          throw new Error(`talker not heard within ${HEARD_WITHIN_MS} ms of connecting`);
        }
        await new Promise((r) => setTimeout(r, 50));
      }
      const heardMs = Date.now() - start;
      console.log(`UDP ${label}: connected in ${connectedMs} ms, talker heard in ${heardMs} ms`);
      expect(await receivedOver(listener, talkerId)).toBe(path);
    },
  );

  it('with UDP and TCP blocked, fails naming the media path, not the voice server', async () => {
    blockRtc(['udp', 'tcp'], LIVEKIT_PORT);
    const page = await lab.page();
    const start = Date.now();
    const failure = await connect(page, '76561190000000035').then(
      () => 'connected',
      (error: unknown) => String(error),
    );
    console.log(`UDP and TCP blocked: connect failed after ${Date.now() - start} ms`);
    expect(failure).toMatch(/could not establish pc connection/);
    expect(await page.evaluate(() => window.harness.connectNotice)).toBe(
      'Sprachserver über UDP und TCP nicht erreichbar',
    );
  });
});
