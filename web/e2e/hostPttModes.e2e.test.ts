import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { RoomServiceClient, TrackType } from 'livekit-server-sdk';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { defaultSettings, SETTINGS_STORAGE_KEY, type ClientSettings } from '../services/settings';
import { TOKEN_STORAGE_KEY } from '../services/token';
import {
  clickButton,
  freshDataHome,
  hasButton,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';
import { StackParts, livekitPort } from './stack-parts';
import { signIn, stack } from './ui-stack';

/**
 * The push-to-talk modes through the real desktop host, pressed with the system-wide key while
 * another window has the focus; the published track as the LiveKit server sees it.
 */

const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();
const SHORTCUT = 'F9';

describe('desktop host push-to-talk modes', { timeout: 180_000 }, () => {
  const work = mkdtempSync(path.join(tmpdir(), 'brakmoor-ptt-modes-'));
  const parts = new StackParts(work, webDist);
  const rooms = new RoomServiceClient(`http://127.0.0.1:${livekitPort}`, 'devkey', 'secret');
  let windowManager: ChildProcess | undefined;
  let host: RunningHost | undefined;
  let room = '';

  beforeAll(async () => {
    windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
    await parts.startLivekit();
    await parts.startBackend();
    room = (await stack.state()).room;
  });
  afterEach(async () => {
    if (host) await stopHost(host);
    host = undefined;
  });
  afterAll(async () => {
    await parts.stopAll();
    windowManager?.kill();
    rmSync(work, { recursive: true, force: true });
  });

  /** The player's microphone track as the server sees it: muted, open, or not published. */
  async function serverMuted(identity: string): Promise<boolean | null> {
    const participants = await rooms.listParticipants(room);
    const player = participants.find((p) => p.identity === identity);
    const track = player?.tracks.find((t) => t.type === TrackType.AUDIO);
    return track ? track.muted : null;
  }

  /** A host signed in as `name` with `settings`, voice connected, its microphone published. */
  async function connectedHost(name: string, settings: Partial<ClientSettings>) {
    const { token, steamId } = await signIn(name);
    host = await startHost(freshDataHome(), {
      QTWEBENGINE_CHROMIUM_FLAGS: [
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        // Inside a network namespace the server cannot use mDNS-hidden candidates.
        '--disable-features=WebRtcHideLocalIpsWithMdns',
      ].join(' '),
    });
    const stored = {
      ...defaultSettings(),
      onboardingComplete: true,
      talkMode: 'ptt',
      pttShortcut: SHORTCUT,
      ...settings,
    };
    await host.page.evaluate(`
      localStorage.setItem(${JSON.stringify(SETTINGS_STORAGE_KEY)}, ${JSON.stringify(JSON.stringify(stored))});
      localStorage.setItem(${JSON.stringify(TOKEN_STORAGE_KEY)}, ${JSON.stringify(token)});`);
    await host.page.send('Page.reload');
    await host.page.waitFor(hasButton('Voice verbinden'), 60000);
    await clickButton(host, 'Voice verbinden');
    await host.page.waitFor(hasButton('Voice trennen'), 60000);
    await expect.poll(() => serverMuted(steamId), { timeout: 30000 }).toBe(true);
    const window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Brakmoor$');
    xdotool('windowminimize', '--sync', window.split('\n')[0]!);
    return steamId;
  }

  /** The key as the X server sees it; our window is minimised, so only the system-wide watch hears it. */
  function press(action: 'keydown' | 'keyup') {
    xdotool(action, SHORTCUT);
  }

  it('hold with a release delay: open while held, still open right after release, then closed', async () => {
    const identity = await connectedHost('Delay Speaker', {
      pttMode: 'hold',
      pttReleaseDelayMs: 500,
    });
    press('keydown');
    await expect.poll(() => serverMuted(identity), { timeout: 15000 }).toBe(false);
    press('keyup');
    const afterRelease = await serverMuted(identity);
    await expect.poll(() => serverMuted(identity), { timeout: 15000 }).toBe(true);
    // The last syllable is not cut: the track was still open just after the key came up.
    expect(afterRelease).toBe(false);
  });

  it('toggle: the first press opens and stays open after release, the next press closes', async () => {
    const identity = await connectedHost('Toggle Speaker', {
      pttMode: 'toggle',
      pttReleaseDelayMs: 0,
    });
    press('keydown');
    press('keyup');
    await expect.poll(() => serverMuted(identity), { timeout: 15000 }).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    expect(await serverMuted(identity)).toBe(false);
    press('keydown');
    press('keyup');
    await expect.poll(() => serverMuted(identity), { timeout: 15000 }).toBe(true);
  });
});
