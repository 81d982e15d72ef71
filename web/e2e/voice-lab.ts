import type { ChildProcess } from 'node:child_process';
import type { Page } from 'playwright-core';
import type { WorldPlayer } from '../services/world';
import {
  closeChromium,
  launchChromium,
  openHarness,
  serveHarness,
  type VoiceBrowser,
} from './voice-browser';
import { LIVEKIT_URL, roomToken, startLivekit, stopLivekit } from './voice-stack';

/** LiveKit server, harness page server and Chromium, started and stopped together. */
export class VoiceLab {
  private livekit: ChildProcess | undefined;
  private harness: Awaited<ReturnType<typeof serveHarness>> | undefined;
  private chromium: VoiceBrowser | undefined;
  private readonly pages: Page[] = [];

  async start(microphone?: Buffer): Promise<void> {
    this.livekit = await startLivekit();
    this.harness = await serveHarness();
    this.chromium = await launchChromium(microphone);
  }

  async stop(): Promise<void> {
    await this.closePages();
    await closeChromium(this.chromium);
    await this.harness?.close();
    await stopLivekit(this.livekit);
  }

  /** A new harness page; `query` "?nosink" makes it behave like Chromium 102. */
  async page(query = ''): Promise<Page> {
    const page = await openHarness(this.chromium!, this.harness!.url + query);
    this.pages.push(page);
    return page;
  }

  /** A harness page with a session connected as `steamId`. */
  async joined(steamId: string, options: object = {}, query = ''): Promise<Page> {
    const page = await this.page(query);
    const token = await roomToken(steamId);
    await page.evaluate(([url, t, id, o]) => window.harness.connect(url, t, id, o), [
      LIVEKIT_URL,
      token,
      steamId,
      options,
    ] as const);
    return page;
  }

  /** Disconnects the sessions and closes every page opened so far. */
  async closePages(): Promise<void> {
    for (const page of this.pages.splice(0)) {
      await page.evaluate(() => window.harness.session?.disconnect()).catch(() => undefined);
      await page.close();
    }
  }
}

/** A world-frame entry `xMetres` along +x from the origin. */
export const at = (steam_id: string, xMetres: number): WorldPlayer => ({
  steam_id,
  position: { x: xMetres * 100, y: 0, z: 0 },
});

export function frame(page: Page, players: WorldPlayer[]): Promise<void> {
  return page.evaluate((p) => window.harness.frame(p), players);
}

/**
 * The same world frame to every page, as the backend sends it to every client: a listener
 * subscribes when the speaker enters its set, and the speaker's client allows it when the
 * listener enters its own.
 */
export async function frameAll(pages: Page[], players: WorldPlayer[]): Promise<void> {
  await Promise.all(pages.map((page) => frame(page, players)));
}

/** What a listening page knows about one remote player: SDK subscription and its record. */
export function remoteState(page: Page, identity: string) {
  return page.evaluate((id) => {
    const session = window.harness.session!;
    const participant = session.room.remoteParticipants.get(id);
    const publications = participant ? [...participant.audioTrackPublications.values()] : [];
    const record = session.remotes.get(id);
    return {
      published: publications.length > 0,
      subscribed: publications.some((p) => p.isSubscribed),
      record: record !== undefined,
      gain: record?.gain?.gain.value ?? null,
    };
  }, identity);
}

/** Polls `read` until `ok`, failing with the last value after 20 s. */
export async function until<T>(
  read: () => Promise<T>,
  ok: (value: T) => boolean,
  what: string,
): Promise<T> {
  const deadline = Date.now() + 20000;
  let last: T = await read();
  while (!ok(last)) {
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}: ${JSON.stringify(last)}`);
    }
    await new Promise((r) => setTimeout(r, 100));
    last = await read();
  }
  return last;
}
