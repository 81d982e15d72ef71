import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { stopHost, type RunningHost } from './hostProcess';
import { HostVoiceStack } from './hostVoiceStack';
import { placeNearFirstBot } from './ui-stack';
import { loudThenQuietWav } from './voice-wav';

/**
 * The real desktop host, minimised under a window manager, with voice activation on and a player
 * of the room beside it (alone, the microphone would rest): the microphone must keep opening for
 * speech and closing in silence while the page is hidden, as the LiveKit server sees the
 * published track.
 */

// Speech bursts of 1.5 s, then 3 s of silence; the fake capture device loops the file.
const LOUD_S = 1.5;
const QUIET_S = 3;
const CYCLE_S = LOUD_S + QUIET_S;
const WATCH_S = 120;
const POLL_MS = 200;
// Open for longer than a burst plus most of a silence means a silence went by with the gate open.
const LONGEST_OPEN_S = LOUD_S + 3;

const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();

interface Watch {
  opened: number;
  closed: number;
  polls: number;
  unpublished: number;
  longestOpenS: number;
}

describe('desktop host minimised with voice activation', { timeout: 240_000 }, () => {
  const voice = new HostVoiceStack('brakmoor-minimised-');
  let host: RunningHost | undefined;

  beforeAll(async () => {
    await voice.start();
    await voice.startBots();
  });
  afterAll(async () => {
    if (host) await stopHost(host);
    await voice.stop();
  });

  /** Polls the server for `seconds` and counts the openings and closings of the microphone. */
  async function watchServer(identity: string, seconds: number): Promise<Watch> {
    const end = Date.now() + seconds * 1000;
    const seen: Watch = { opened: 0, closed: 0, polls: 0, unpublished: 0, longestOpenS: 0 };
    let last: boolean | null = null;
    let openSince: number | null = null;
    while (Date.now() < end) {
      const muted = await voice.serverMuted(identity);
      const now = Date.now();
      seen.polls++;
      if (muted === null) seen.unpublished++;
      if (last === true && muted === false) seen.opened++;
      if (last === false && muted === true) seen.closed++;
      if (muted === false) openSince ??= now;
      else openSince = null;
      if (openSince !== null)
        seen.longestOpenS = Math.max(seen.longestOpenS, (now - openSince) / 1000);
      last = muted;
      await delay(POLL_MS);
    }
    return seen;
  }

  it('opens in every speech burst and closes in every silence while minimised', async () => {
    const microphone = path.join(voice.work, 'microphone.wav');
    writeFileSync(microphone, loudThenQuietWav(LOUD_S, QUIET_S));
    const connected = await voice.connectedHost('Minimised Speaker', { talkMode: 'vad' }, [
      `--use-file-for-fake-audio-capture=${microphone}`,
    ]);
    host = connected.host;
    const steamId = connected.steamId;
    await placeNearFirstBot(steamId);

    const window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Brakmoor$');
    xdotool('windowminimize', '--sync', window.split('\n')[0]!);
    await expect
      .poll(() => host!.page.evaluate<string>('document.visibilityState'), { timeout: 10000 })
      .toBe('hidden');

    const seen = await watchServer(steamId, WATCH_S);
    const visibility = await host.page.evaluate<string>('document.visibilityState');
    console.log(
      `minimised ${WATCH_S} s, cycle ${CYCLE_S} s: server saw ${seen.opened} openings and ` +
        `${seen.closed} closings in ${seen.polls} polls (${seen.unpublished} without a track), ` +
        `longest open ${seen.longestOpenS.toFixed(1)} s`,
    );

    expect(visibility).toBe('hidden');
    const wholeCycles = Math.floor(WATCH_S / CYCLE_S) - 2;
    expect(seen.opened).toBeGreaterThanOrEqual(wholeCycles);
    expect(seen.closed).toBeGreaterThanOrEqual(wholeCycles);
    expect(seen.unpublished).toBe(0);
    expect(seen.longestOpenS).toBeLessThan(LONGEST_OPEN_S);
  });
});
